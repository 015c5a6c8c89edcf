# Copies the files shipped beside the executable, keeping any that exist.
file(GLOB shipped RELATIVE ${SRC} ${SRC}/*)
foreach(f IN LISTS shipped)
  if(NOT EXISTS ${DST}/${f})
    file(COPY ${SRC}/${f} DESTINATION ${DST})
  endif()
endforeach()

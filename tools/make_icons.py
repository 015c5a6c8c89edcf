#!/usr/bin/env python3
"""Draws the program's pictures as SVG files into resources/icons."""
import os

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources', 'icons')
W = 'fill="none" stroke="#fff" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"'
F = 'fill="#fff"'

def badge(name, c1, c2, glyph, size=64):
    svg = f'''<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 64 64">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{c1}"/><stop offset="1" stop-color="{c2}"/></linearGradient></defs>
<rect x="2" y="2" width="60" height="60" rx="13" fill="url(#g)"/>
<rect x="2" y="2" width="60" height="30" rx="13" fill="#fff" opacity="0.16"/>
{glyph}
</svg>
'''
    with open(os.path.join(OUT, name + '.svg'), 'w') as f:
        f.write(svg)

def raw(name, svg):
    with open(os.path.join(OUT, name + '.svg'), 'w') as f:
        f.write(svg)

BLUE = ('#5AA7E0', '#1E5F9E')
GREEN = ('#6CCB7A', '#2E8B45')
ORANGE = ('#FFB155', '#E0701B')
RED = ('#F0776C', '#B8322A')
PURPLE = ('#A88BE0', '#5E3FA8')
TEAL = ('#5CCFCB', '#1E8C89')
GREY = ('#9FB2C4', '#5A6F83')

doc = '<path d="M20 12h17l9 9v31H20z" ' + W + '/><path d="M37 12v9h9" ' + W + '/>'
glyphs = {
    'primo': (BLUE, '<path d="M19 18v28" ' + W + '/><path d="M46 18L25 32l21 14z" ' + F + '/>'),
    'indietro': (BLUE, '<path d="M42 16L20 32l22 16z" ' + F + '/>'),
    'avanti': (BLUE, '<path d="M22 16l22 16-22 16z" ' + F + '/>'),
    'importa': (RED, '<path d="M22 16l22 16-22 16z" ' + F + '/>'),
    'ultimo': (BLUE, '<path d="M45 18v28" ' + W + '/><path d="M18 18l21 14-21 14z" ' + F + '/>'),
    'nuovo': (GREEN, doc + '<path d="M33 30v16M25 38h16" ' + W + '/>'),
    'salva': (GREEN, '<path d="M15 15h28l6 6v28H15z" ' + W + '/><path d="M22 15v11h17V15M22 49V37h20v12" ' + W + '/>'),
    'duplica': (GREEN, '<path d="M14 20h22v30H14z" ' + W + '/><path d="M26 14h24v30" ' + W + '/>'),
    'trova': (ORANGE, '<circle cx="28" cy="28" r="12" ' + W + '/><path d="M37 37l12 12" ' + W.replace('4"', '6"') + '/>'),
    'esporta': (TEAL, '<path d="M14 14h26v36H14zM14 26h26M14 38h26M27 14v36" ' + W.replace('4"', '3"') + '/><path d="M40 32h12M46 26l6 6-6 6" ' + W + '/>'),
    'stampa': (PURPLE, '<path d="M21 14h22v12H21zM13 26h38v16H13z" ' + W + '/><path d="M21 36h22v14H21z" ' + W.replace('fill="none"', 'fill="#5E3FA8"') + '/>'),
    'anteprima': (PURPLE, '<path d="M14 12h20l8 8v10" ' + W + '/><path d="M14 12v40h14" ' + W + '/><circle cx="38" cy="40" r="8" ' + W + '/><path d="M44 46l7 7" ' + W + '/>'),
    'slideshow': (TEAL, '<path d="M11 14h42v28H11z" ' + W + '/><path d="M28 21l11 7-11 7z" ' + F + '/><path d="M32 42v8M22 52h20" ' + W + '/>'),
    'allega': (GREY, '<path d="M40 22L24 38a5 5 0 0 0 7 7l17-17a9 9 0 0 0-13-13L17 33a13 13 0 0 0 18 18l13-13" ' + W + '/>'),
    'copie': (TEAL, '<path d="M32 7v15M25 15l7 7 7-7" ' + W + '/><path d="M11 26h42v8H11zM15 34h34v17H15z" ' + W + '/><path d="M27 42h10" ' + W + '/>'),
    'guida': (BLUE, '<text x="32" y="47" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="40" fill="#fff">?</text>'),
    'esci': (RED, '<path d="M30 14H16v36h14" ' + W + '/><path d="M27 32h24M43 24l8 8-8 8" ' + W + '/>'),
    'info': (BLUE, '<circle cx="32" cy="18" r="4" ' + F + '/><path d="M32 28v20" ' + W.replace('4"', '7"') + '/>'),
    'crediti': (ORANGE, '<path d="M32 11l6.5 13.5 14.5 2-10.5 10 2.5 14.5L32 44l-13 7 2.5-14.5L11 26.5l14.5-2z" ' + F + '/>'),
    'email': (TEAL, '<path d="M12 18h40v28H12z" ' + W + '/><path d="M12 18l20 16 20-16" ' + W + '/>'),
    'web': (BLUE, '<circle cx="32" cy="32" r="19" ' + W + '/><path d="M13 32h38M32 13c-10 10-10 28 0 38M32 13c10 10 10 28 0 38" ' + W.replace('4"', '3"') + '/>'),
    'pdf': (RED, doc + '<text x="33" y="45" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="11" fill="#fff">PDF</text>'),
    'chiave': (ORANGE, '<circle cx="22" cy="32" r="9" ' + W + '/><path d="M31 32h21M45 32v8M51 32v6" ' + W + '/>'),
    'foto_carica': (BLUE, '<path d="M10 22h12l4-6h12l4 6h12v26H10z" ' + W + '/><circle cx="32" cy="35" r="8" ' + W + '/>'),
    'foto_salva': (GREEN, '<path d="M15 15h28l6 6v28H15z" ' + W + '/><path d="M22 15v11h17V15" ' + W + '/>'),
    'calendario': (BLUE, '<path d="M14 18h36v32H14z" ' + W + '/><path d="M14 27h36M23 13v9M41 13v9" ' + W + '/><path d="M22 35h6v6h-6z" ' + F + '/>'),
    'cancella': (RED, '<path d="M22 22l20 20M42 22L22 42" ' + W.replace('4"', '6"') + '/>'),
    'foto_cancella': (RED, '<path d="M20 20l24 24M44 20L20 44" ' + W.replace('4"', '6"') + '/>'),
    'foto_zoom': (ORANGE, '<circle cx="28" cy="28" r="12" ' + W + '/><path d="M37 37l12 12M28 22v12M22 28h12" ' + W + '/>'),
    'costi': (GREEN, '<text x="32" y="46" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="36" fill="#fff">\u20ac</text>'),
}
for name, ((c1, c2), g) in glyphs.items():
    badge(name, c1, c2, g)

car = ('<path d="M12 40l5-12c1-3 3-4 6-4h18c3 0 5 1 6 4l5 12v9H12z" ' + W + '/>'
       '<path d="M19 30h26" ' + W + '/><circle cx="21" cy="45" r="4" ' + F + '/><circle cx="43" cy="45" r="4" ' + F + '/>')
tiles = {
    'tile_conduttori': (BLUE, '<circle cx="32" cy="22" r="9" ' + W + '/><path d="M14 52c0-11 8-17 18-17s18 6 18 17" ' + W + '/>'),
    'tile_flotta': (TEAL, car),
    'tile_imminenti': (RED, '<circle cx="32" cy="34" r="17" ' + W + '/><path d="M32 24v10l7 5M24 12l-8 6M40 12l8 6" ' + W + '/>'),
    'tile_ingressi': (ORANGE, '<path d="M10 52V20M10 26h44" ' + W + '/><path d="M16 26l6-6M26 26l6-6M36 26l6-6M46 26l6-6" ' + W.replace('4"', '3"') + '/><path d="M22 44h24M40 38l6 6-6 6" ' + W + '/>'),
    'tile_scadenzario': (PURPLE, '<path d="M12 16h40v34H12zM12 26h40M22 11v9M42 11v9" ' + W + '/><path d="M20 34h6M29 34h6M38 34h6M20 42h6M29 42h6" ' + W.replace('4"', '3"') + '/>'),
    'tile_chilometrico': (GREEN, '<path d="M12 44a20 20 0 1 1 40 0" ' + W + '/><path d="M32 44l11-13" ' + W + '/><circle cx="32" cy="44" r="4" ' + F + '/><path d="M16 50h32" ' + W + '/>'),
    'tile_viaggi': (BLUE, '<path d="M32 52s-14-14-14-25a14 14 0 0 1 28 0c0 11-14 25-14 25z" ' + W + '/><circle cx="32" cy="27" r="5" ' + F + '/>'),
    'tile_consumi': (ORANGE, '<path d="M14 52V14h20v38M10 52h28M14 26h20" ' + W + '/><path d="M34 22h6l6 6v16a3 3 0 0 0 6 0V24l-6-8" ' + W + '/>'),
}
for name, ((c1, c2), g) in tiles.items():
    badge(name, c1, c2, g, size=112)

raw('logo', '''<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5AA7E0"/><stop offset="1" stop-color="#174F86"/></linearGradient></defs>
<circle cx="64" cy="64" r="60" fill="url(#g)"/><circle cx="64" cy="64" r="52" fill="none" stroke="#fff" stroke-width="3" opacity="0.5"/>
<path d="M26 76l9-20c2-5 5-7 10-7h38c5 0 8 2 10 7l9 20v14H26z" fill="#fff"/>
<path d="M40 58l4-7h40l4 7z" fill="#5AA7E0"/>
<circle cx="44" cy="88" r="9" fill="#174F86" stroke="#fff" stroke-width="4"/><circle cx="84" cy="88" r="9" fill="#174F86" stroke="#fff" stroke-width="4"/>
<text x="64" y="42" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="22" fill="#fff">Q5</text>
</svg>
''')
# The program's own icon (menus, window): the fleet's car under a Q, no
# text, so that it reads the same at 16 pixels and needs no font.
raw('quindora', '''<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5AA7E0"/><stop offset="1" stop-color="#174F86"/></linearGradient></defs>
<rect x="4" y="4" width="120" height="120" rx="26" fill="url(#g)"/>
<rect x="4" y="4" width="120" height="58" rx="26" fill="#fff" opacity="0.16"/>
<circle cx="64" cy="42" r="21" fill="none" stroke="#fff" stroke-width="10"/>
<path d="M74 54l14 14" stroke="#fff" stroke-width="10" stroke-linecap="round"/>
<path d="M18 100l8-17c2-5 5-7 10-7h56c5 0 8 2 10 7l8 17v12H18z" fill="#fff"/>
<path d="M33 86l3-5h56l3 5z" fill="#5AA7E0"/>
<circle cx="39" cy="110" r="8" fill="#174F86" stroke="#fff" stroke-width="4"/><circle cx="89" cy="110" r="8" fill="#174F86" stroke="#fff" stroke-width="4"/>
</svg>
''')
raw('footer', '''<svg xmlns="http://www.w3.org/2000/svg" width="420" height="44" viewBox="0 0 420 44">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#1E5F9E"/><stop offset="1" stop-color="#5AA7E0"/></linearGradient></defs>
<rect x="1" y="1" width="418" height="42" rx="21" fill="url(#g)"/>
<circle cx="24" cy="22" r="12" fill="none" stroke="#fff" stroke-width="2.5"/><path d="M12 22h24M24 10c-6 6-6 18 0 24M24 10c6 6 6 18 0 24" fill="none" stroke="#fff" stroke-width="2"/>
<text x="228" y="28" text-anchor="middle" font-family="DejaVu Sans" font-size="16" fill="#fff">Quindora Software  \u2022  www.quindora.it</text>
</svg>
''')
raw('blank', '''<svg xmlns="http://www.w3.org/2000/svg" width="308" height="173" viewBox="0 0 308 173">
<rect width="308" height="173" fill="#F4F8FB"/>
<g transform="translate(106,34) scale(1.5)" fill="none" stroke="#B9C9D8" stroke-width="3" stroke-linecap="round" stroke-linejoin="round">
<path d="M4 40l5-12c1-3 3-4 6-4h34c3 0 5 1 6 4l5 12v9H4z"/><path d="M12 30h40"/><circle cx="16" cy="46" r="5"/><circle cx="48" cy="46" r="5"/></g>
<text x="154" y="150" text-anchor="middle" font-family="DejaVu Sans" font-size="14" fill="#8EA3B7">Nessuna foto</text>
</svg>
''')
raw('istruzioni', '''<svg xmlns="http://www.w3.org/2000/svg" width="620" height="550" viewBox="0 0 620 550">
<rect x="1" y="1" width="618" height="548" rx="16" fill="#fff" stroke="#87CEEB" stroke-width="2"/>
<text x="310" y="50" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="22" fill="#1F5F8B">Come si calcolano i consumi</text>
<g font-family="DejaVu Sans" font-size="16" fill="#1B3A5C">
<text x="40" y="110">1. Alla partenza annotare i chilometri segnati dal contachilometri.</text>
<text x="40" y="150">2. Registrare ogni rifornimento: data, litri e importo pagato.</text>
<text x="40" y="190">3. Al rientro annotare di nuovo i chilometri.</text>
<text x="40" y="250" font-weight="bold">Chilometri percorsi = km al rientro - km alla partenza</text>
<text x="40" y="290" font-weight="bold">Carburante = somma dei litri dei rifornimenti</text>
<text x="40" y="330" font-weight="bold">Spesa = somma degli importi dei rifornimenti</text>
<text x="40" y="390">Il riepilogo consumi somma questi valori per ogni periodo,</text>
<text x="40" y="415">per un singolo veicolo, una destinazione o l'intero parco.</text>
</g>
<path d="M60 470h500" stroke="#B9C9D8" stroke-width="2"/>
<circle cx="90" cy="500" r="14" fill="#FFB155"/><text x="90" y="506" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="16" fill="#fff">i</text>
<text x="120" y="506" font-family="DejaVu Sans" font-size="14" fill="#4A6F8F">Gli importi si scrivono con la virgola: 45,50</text>
</svg>
''')

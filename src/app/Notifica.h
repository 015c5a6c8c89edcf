#pragma once

// `quindora --notifica`, from the desktop's autostart: when something is
// overdue or due within seven days, a desktop notification says how many
// ("3 scadenze entro 7 giorni"), with an action that opens the program on
// the agenda; nothing when nothing is. Exits 0, or 1 with the reason.
int notifyCommand();

// `quindora --agenda`: the agenda opens, on the next seven days, right after
// the login.
void openAgendaAfterLogin(bool open = true);
bool agendaAfterLogin();

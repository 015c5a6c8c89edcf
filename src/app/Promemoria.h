#pragma once

// `quindora --promemoria`: the deadlines sent by e-mail to the recipients
// of Promemoria.ini, once each; prints what it did, exits 0, or 1 with the
// reason.
// `daily` (`--promemoria --ogni-giorno`, the timer's): once a day, from the
// hour of the settings on.
int reminderCommand(bool daily = false);

// The daily reminders started in the background after login, as the daily
// copy is: they go out once a day from the hour of the settings, whichever
// program or timer runs first. What a run did goes to the standard error.
void startDailyReminders();

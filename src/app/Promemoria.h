#pragma once

// `quindora --promemoria`: the deadlines sent by e-mail to the recipients
// of Promemoria.ini, once each; prints what it did, exits 0, or 1 with the
// reason.
int reminderCommand();

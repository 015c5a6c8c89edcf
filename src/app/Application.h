#pragma once

class QApplication;

// Start-up: formats, Italian translations, the single-instance forms in
// their order, then the login window.
namespace Application {
void setUp(QApplication &app);
void createForms();
void showLogin();
}

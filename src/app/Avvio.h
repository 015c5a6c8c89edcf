#pragma once

#include "kit/FormKit.h"

class CopyRunner;

// The hub: eight module tiles, help and information corners.
class TfrmAvvio : public FormWindow
{
    Q_OBJECT
public:
    explicit TfrmAvvio(QWidget *parent = nullptr);
    // The line under the tiles that says how many deadlines are near.
    void refreshDeadlines();
    LinkLabel *lblScadenze = nullptr;
    // After login: the day's copy of safety, in the background.
    void startDailyCopy();
    CopyRunner *copies() const { return m_copies; }

protected:
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    CopyRunner *m_copies;
};

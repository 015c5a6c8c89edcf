#pragma once

#include "kit/SmallWindow.h"

// The maker's addresses, opened through the desktop.
namespace Maker {
QString webSite();
QString email();
}

class TfrmInfo : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *parent = nullptr);
};

class TfrmSplash : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
};

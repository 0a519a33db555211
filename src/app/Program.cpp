#include "Program.h"

#include "MainForm.h"
#include "PrevInst.h"
#include "QuitSignals.h"

#include <QApplication>

int RunProgram()
{
    // Installed first, so that a signal during start-up is handled once the loop runs.
    TQuitSignals quitSignals;

    TSingleInstance instance;
    if (!instance.IsFirstInstance())
        return 0;

    TMainForm form;
    instance.setActivationCallback([&form] { form.RestoreFromTray(); });
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, &form, &QWidget::close);

    form.PrepareForm();
    form.show();
    form.repaint();
    form.StartForm();
    return QApplication::exec();
}

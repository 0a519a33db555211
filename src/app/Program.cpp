#include "Program.h"

#include "MainForm.h"
#include "QuitSignals.h"
#include "SingleInstance.h"

#include <QApplication>

int RunProgram()
{
    // Installed first, so that a signal during start-up is handled once a loop runs.
    TQuitSignals quitSignals;
    TBaseForm::setUnattended(false);

    TSingleInstance instance;
    if (!instance.IsFirstInstance())
        return 0;

    // The main window's close ends the loop itself, also from the tray where no window is
    // visible; a box closed while the window sits in the tray must not end the program.
    const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);

    TMainForm form;
    bool quitting = false;
    // Leaves every running event loop, the main one and those of open boxes and dialogs: each
    // returns as cancelled, its caller unwinds, and the shutdown below runs on a clear stack.
    auto quit = [&quitting] {
        quitting = true;
        QCoreApplication::exit(0);
    };
    QObject::connect(&form, &TMainForm::closed, &form, quit);
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, &form, [&quit] {
        // Nobody may be there to answer a box: the program must end now, saving what it can.
        TBaseForm::setUnattended(true);
        quit();
    });
    QObject::connect(&instance, &TSingleInstance::activationRequested, &form, &TMainForm::RestoreFromTray);

    form.PrepareForm();
    if (!quitting) {
        form.show();
        form.repaint();
        form.StartForm();
    }
    // A quit before the loop runs (during a start-up box, say) would otherwise be forgotten: exec
    // starts afresh.
    if (!quitting)
        QApplication::exec();
    form.SaveForm();
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    return form.saveFailed() ? 1 : 0;
}

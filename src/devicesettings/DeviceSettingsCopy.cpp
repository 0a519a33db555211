// "Load Copy...": a settings copy read back into the window. The copy's values become the working
// copies, exactly as if the operator had typed them, so that "Upload Changes" and "OK" validate
// and write them (and the device record follows) as with any edit.
#include "DeviceSettingsForm.h"

#include "CopyDifferencesDialog.h"
#include "SettingsCopy.h"
#include "SettingsDescription.h"
#include "SettingsSession.h"

#include "AppPaths.h"
#include "DialogHelpers.h"
#include "DialogPrompts.h"

#include <QApplication>
#include <QFileDialog>

using namespace rm;

QString TDeviceSettingsForm::chooseCopyFile(QWidget *owner, const QString &folder)
{
    return QFileDialog::getOpenFileName(owner, Translate("Load Copy"), folder,
        Translate("Settings copies") + QStringLiteral(" (*.r7s);;") + Translate("All files")
            + QStringLiteral(" (*)"));
}

void TDeviceSettingsForm::btnLoadCopyClick()
{
    if (!copyLoadable())
        return;
    const QString folder = LogsFolder.isEmpty() ? AppPaths::logsFolder() : LogsFolder;
    const QString file = ChooseCopy ? ChooseCopy(this, folder) : QString();
    if (!file.isEmpty())
        loadCopy(file);
}

bool TDeviceSettingsForm::copyLoadable() const
{
    return m_session->AllReceived() && linkUp() && !m_session->Saving();
}

bool TDeviceSettingsForm::loadCopy(const QString &fileName)
{
    if (!copyLoadable())
        return false;
    auto refuse = [this](const QString &text) {
        ShowDialogMessage(this,
            Translate("The settings copy cannot be loaded; nothing was changed.") + QLatin1Char('\n') + text,
            QApplication::applicationDisplayName(), QMessageBox::Critical, QMessageBox::Ok);
        return false;
    };
    TSettingsCopy copy;
    QString error;
    if (!loadSettingsCopy(fileName, copy, &error))
        return refuse(error);
    TRemoteSettings &settings = m_session->settings();
    if (const QStringList problems = copyFitProblems(copy, settings); !problems.isEmpty())
        return refuse(QStringLiteral("\"%1\": ").arg(fileName) + Translate("it does not fit this receiver:")
            + QLatin1Char('\n') + problems.join(QLatin1Char('\n')));
    // What the receiver holds, not what was edited since: the copy replaces both.
    QList<TReceivedSection> held;
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsSection *s = settings.SectionAt(i);
        held.append({ s->Name, s->Saved });
    }
    const QStringList lines = differenceLines(
        held, gateNewAlarmRoutes(m_session->Firmware()), copy.sections, copy.newLayout, false);
    TCopyDifferencesDialog dialog(fileName,
        lines.isEmpty() ? QStringList { Translate("The receiver holds the copy's values.") } : lines, this);
    if (dialog.exec() != QDialog::Accepted || !copyLoadable())
        return false;
    const QStringList changed = applySettingsCopy(copy, settings);
    addDebugLine(QStringLiteral("DS:Settings copy loaded: ") + fileName + QStringLiteral(" (")
        + QString::number(changed.size()) + QStringLiteral(" sections changed)"));
    SettingsToControls();
    ShowChannel();
    return true;
}

// The main window's side of the receivers' states: the background checks follow the devices
// container while the server session is open, the devices list shows what they found, and
// "Check Now" checks the selected device at once.
#include "MainForm.h"

#include "AdminLists.h"
#include "DialogHelpers.h"
#include "FetchAll.h"
#include "StatusSweep.h"

#include <QAction>
#include <QLocale>

namespace {

// Asked for every state cell the devices list shows: it builds the text, the tooltip and the
// marker from the state the sweep holds. The tooltip gives the last answer in the locale's short
// format, or "No answer yet" when no valid time is recorded; rsUnknown, and any kind not listed,
// ends in an empty cell.
TDeviceListModel::TStateCell stateCell(const rm::TReceiverState &state)
{
    using TCell = TDeviceListModel::TStateCell;
    // Asked for every painted cell, sort and filter pass: the catalogue is read once.
    static const QString unreachable = Translate("Unreachable");
    static const QString mismatch = Translate("Serial Mismatch");
    static const QString lastAnswer = Translate("Last answer: %1");
    static const QString noAnswer = Translate("No answer yet");
    const QString tip = state.LastAnswer.isValid()
        ? lastAnswer.arg(QLocale().toString(state.LastAnswer, QLocale::ShortFormat))
        : noAnswer;
    switch (state.Kind) {
    case rm::TReceiverState::rsUnknown:
        break;
    case rm::TReceiverState::rsMode:
        return { rm::receiverModeName(state.Mode), tip, state.Busy() ? TCell::smBusy : TCell::smNone };
    case rm::TReceiverState::rsUnreachable:
        return { unreachable, tip, TCell::smUnreachable };
    case rm::TReceiverState::rsSerialMismatch:
        return { mismatch, tip, TCell::smUnreachable };
    }
    return {};
}

} // namespace

void TMainForm::createStateSweep()
{
    m_sweep = new rm::TStatusSweep(this);
    m_sweep->setObjectName(QStringLiteral("stateSweep"));
    TDeviceListModel *devices = m_lists->devicesModel();
    // The list keeps no states of its own: it reads each one from the sweep by device ID when
    // asked, and the connection below passes the sweep's change notice on to the model.
    devices->setStateSource([this](const TDevice &device) { return stateCell(m_sweep->State(device.ID)); });
    connect(m_sweep, &rm::TStatusSweep::statesChanged, devices, &TDeviceListModel::statesChanged);

    acCheckNow = new QAction(Translate("Check Now"), this);
    acCheckNow->setObjectName(QStringLiteral("acCheckNow"));
    // Off until updateStateActions finds a running sweep and a selected device row.
    acCheckNow->setEnabled(false);
    connect(acCheckNow, &QAction::triggered, this, [this] {
        // The selection is read when the action fires; with no device row selected nothing is
        // checked.
        const TSelectedRow row = m_lists->SelectedRow(m_lists->vtrDevices);
        if (row.Device)
            m_sweep->checkNow(row.Device->ID);
    });
}

// Runs after each containers reset, and after a close that ended inside an answer.
void TMainForm::followStates()
{
    if (!m_sweep)
        return;
    // With no open session or no containers the sweep stops and gets an empty target list, so the
    // devices of a closed session are not probed.
    if (!m_server || !m_server->isOpen() || !m_data) {
        m_sweep->Stop();
        m_sweep->setTargets({});
        return;
    }
    // Interval and probe count are read from Config on every call, so a changed Config takes
    // effect the next time this runs.
    m_sweep->setInterval(Config.StateInterval);
    m_sweep->setMaxProbes(Config.StateProbes);
    QList<rm::TSweepTarget> targets;
    targets.reserve(m_data->Devices.Count());
    for (const auto &device : m_data->Devices)
        targets.append({ device->ID, device->IP, device->StatusPort, device->Serial });
    m_sweep->setTargets(targets);
    m_sweep->Start();
}

void TMainForm::updateStateActions()
{
    if (acCheckNow)
        acCheckNow->setEnabled(
            m_sweep && m_sweep->isRunning() && m_lists->SelectedRow(m_lists->vtrDevices).Device);
}

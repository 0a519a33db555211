#pragma once

#include "AppConfig.h"
#include "BaseForm.h"
#include "MainActions.h"
#include "ServerConnect.h"

#include <QIcon>
#include <QList>
#include <QTimer>

#include <array>
#include <memory>
#include <span>
#include <utility>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class TAdminLists;
class TAdminTreeView;
class TRuleManager;
class TBalloon;
class TItemPackager;
class TMap;
class TMapForm;
class TMapItem;
struct TAdminData;
struct TRecordStream;
struct TRuleCodeSet;
struct TRuleRequests;
struct TDevice;
struct TUser;
namespace rm {
class TStatusSweep;
}

// The administration console's main window.
class TMainForm : public TBaseForm
{
    Q_OBJECT
public:
    enum TPage { tsUsers, tsDevices, tsGroups, tsRules, tsTemplates, tsStatus, PageCount };

    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    void PrepareForm() override;
    void StartForm() override;
    void SaveForm() override;
    // True when SaveForm could not write the configuration or the package.
    bool saveFailed() const { return m_saveFailed; }
    void ApplyConfig();

    void RestoreFromTray();
    void MinimizeToTray();

    TAppConfig &config() { return Config; }
    QAction *action(TActionId id) const { return m_actions[static_cast<size_t>(id)]; }
    QTabWidget *pages() const { return pcMain; }
    QWidget *page(TPage page) const;
    QPlainTextEdit *statusMemo() const { return memStatus; }
    QString statusPanelText(int panel) const;
    QSystemTrayIcon *trayIcon() const { return m_tray; }

    // Appends one line to the status log; lines are never trimmed.
    void addStatusLine(const QString &line);
    // The third status bar panel: the server connection's last reported state.
    void setServerStatusText(const QString &text);
    // Enables the actions from the active tab, the selection and the connection.
    void updateActions();

    // The administration lists (MainFormLists.cpp). They hold references into the containers and
    // follow the containers' resets once fillLists has shown them.
    TAdminLists *lists() const { return m_lists; }
    void clearLists();
    void fillLists(TAdminData *data);

    // The administration server session and the six containers (MainFormServer.cpp).
    TServerConnect *serverConnect() const { return m_server.get(); }
    TAdminData *adminData() const { return m_data.get(); }
    void OnServerEvent(TServerState state, const QString &code, qint32 value);
    void ProcessAnswer(const QString &code, qint32 value);
    // Empties the containers; the lists follow.
    void ClearAll();

    // The rule and template actions (MainFormRules.cpp).
    void updateRuleTemplateActions();
    // Sends the requests that make the server's rules of one owner equal to the edited copy, then
    // the reload when anything was sent.
    void CommitRuleEdits(
        const TRuleManager &memory, const TRuleManager &copy, qint32 ownerID, const TRuleCodeSet &codes);

    // The package file, the map window and its map, the group balloon (MainFormMap.cpp).
    TItemPackager *package() const { return m_package.get(); }
    TMapForm *mapForm() const { return m_mapForm.get(); }
    TBalloon *groupBalloon() const { return m_groupBalloon; }

signals:
    // The window was closed (close box, menu Exit, tray Exit, also while hidden in the tray): the
    // message loop must end. SaveForm runs once every call stack has unwound, not here.
    void closed();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void createActions();
    using TActionHandler = std::pair<TActionId, void (TMainForm::*)()>;
    void bindActions(std::span<const TActionHandler> handlers);
    void createMenuAndToolBar();
    void createPages();
    void createStatusBar();
    void createTray();
    void Button1Click();
    void trayTimerTick();
    void createLists();
    // The receivers' state column and its background checks (MainFormStates.cpp).
    void createStateSweep();
    void followStates();
    void updateStateActions();
    void applyListColumns();
    void storeListColumns();
    QList<QString *> listColumnTexts();
    void createServerSession();
    void releaseServerSession();
    void statusHandling(const QString &code, qint32 value);
    void reportDroppedRecords(const TFetchResult &result);
    void _ac_ConnectExecute();
    // User, device, group, membership and settings actions (MainFormActions.cpp).
    void createUserDeviceGroupActions();
    void updateUserDeviceGroupActions();
    // The one way an action sends a record: a record that could not be built is an error box.
    void sendRecord(const QString &code, const TRecordStream &record);
    TUser *selectedUser() const;
    TDevice *selectedDevice() const;
    void _ac_NewUserExecute();
    void _ac_EditUserExecute();
    void _ac_DeleteUserExecute();
    void _ac_NewDeviceExecute();
    void _ac_EditDeviceExecute();
    void _ac_DeviceSettingsExecute();
    void _ac_CloneDeviceExecute();
    void _ac_DeleteDeviceExecute();
    void _ac_NewGroupExecute();
    void _ac_EditGroupExecute();
    void _ac_DeleteGroupExecute();
    void _ac_AddDeviceExecute();
    void _ac_RemoveDeviceExecute();
    void _ac_SettingsExecute();
    void updateConnectAction();
    void createRuleTemplateActions();
    void sendRuleRequests(const TRuleRequests &requests);
    void editRulesOf(
        qint32 ownerID, const QString &name, const TRuleManager &memory, const TRuleCodeSet &codes);
    void deleteRuleOf(const TAdminTreeView *list, const TRuleCodeSet &codes);
    void deleteAllRulesOf(qint32 ownerID, const TRuleManager &rules, const TRuleCodeSet &codes);
    void _ac_EditRulesExecute();
    void _ac_DeleteRuleExecute();
    void _ac_DeleteAllRulesExecute();
    void _ac_EditTemplateExecute();
    void _ac_DeleteTemplateRuleExecute();
    void _ac_DeleteTemplateExecute();
    void _ac_DeleteAllTemplateRulesExecute();
    void _ac_NewTemplateExecute();
    void _ac_RenameTemplateExecute();
    void _ac_ApplyTemplateExecute();
    void createPackage();
    void savePackage();
    void createMapForm();
    void applyMapConfig();
    void releaseMapForm();
    void updateMapActions();
    void mapPictureChanged(TMap *map);
    void mapItemEnter(TMap *map, TMapItem *item, int x, int y);
    void mapItemClick(TMap *map, TMapItem *item, int x, int y);
    void lbDeviceLockClick();
    void _ac_ViewMapExecute();
    void _ac_NewMapExecute();
    void _ac_ClearMapExecute();

    TAppConfig Config;
    std::unique_ptr<TDM> DM;
    bool m_prepared = false;
    bool m_saved = false;
    bool m_saveFailed = false;
    std::unique_ptr<TServerConnect> m_server;
    std::unique_ptr<TAdminData> m_data;
    // Released in SaveForm's order (map window, session, containers), not in the members' order.
    std::unique_ptr<TItemPackager> m_package;
    std::unique_ptr<TMapForm> m_mapForm;
    TMap *m_map = nullptr; // owned by the map window
    TBalloon *m_groupBalloon = nullptr;
    TMapItem *m_lockItem = nullptr; // the marker the balloon's lock link acts on
    quint64 m_lockGeneration = 0;

    std::array<QAction *, ActionCount> m_actions {};
    QTabWidget *pcMain = nullptr;
    QPlainTextEdit *memStatus = nullptr;
    QPushButton *Button1 = nullptr;
    TAdminLists *m_lists = nullptr;
    rm::TStatusSweep *m_sweep = nullptr; // a child: stopped with the server session
    QAction *acCheckNow = nullptr;
    std::array<QLabel *, 3> m_panels {};

    QSystemTrayIcon *m_tray = nullptr;
    QMenu *popTray = nullptr;
    QList<QIcon> imgTrayIcon;
    QTimer m_trayTimer;
    int m_trayFrame = 0;
};

// The main window's side of the administration lists: building them into the tabs, their pop-up
// menus and double clicks, their column widths in the configuration, and their refill around a
// fetch.
#include "MainForm.h"

#include "AdminLists.h"
#include "FetchAll.h"

#include <QAction>
#include <QMenu>

namespace {

// An entry of a pop-up menu: an action, or ActionCount for a separator.
using TMenuItems = std::initializer_list<TActionId>;
constexpr TActionId Separator = ActionCount;

} // namespace

void TMainForm::createLists()
{
    m_lists = new TAdminLists(
        nullptr, page(tsUsers), page(tsDevices), page(tsGroups), page(tsRules), page(tsTemplates), this);
    connect(m_lists, &TAdminLists::selectionChanged, this, &TMainForm::updateActions);

    auto makeMenu = [this](const char *name, TMenuItems items) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        for (TActionId id : items) {
            if (id == Separator)
                menu->addSeparator();
            else
                menu->addAction(action(id));
        }
        return menu;
    };
    QMenu *popUsers = makeMenu("popUsers", { _ac_NewUser, _ac_EditUser, _ac_ApplyTemplate, _ac_DeleteUser });
    QMenu *popDevices = makeMenu("popDevices",
        { _ac_NewDevice, _ac_EditDevice, _ac_DeviceSettings, _ac_CloneDevice, _ac_DeleteDevice });
    // The devices list's view option that reveals the password columns.
    popDevices->addSeparator();
    popDevices->addAction(m_lists->acShowPasswords);
    createStateSweep();
    popDevices->addAction(acCheckNow);
    QMenu *popGroups = makeMenu("popGroups",
        { _ac_NewGroup, _ac_EditGroup, _ac_DeleteGroup, Separator, _ac_AddDevice, _ac_RemoveDevice, Separator,
            _ac_EditDevice });
    QMenu *popRules = makeMenu("popRules",
        { _ac_EditRules, _ac_DeleteRule, _ac_DeleteAllRules, Separator, _ac_EditUser, _ac_ApplyTemplate });
    QMenu *popTemplates = makeMenu("popTemplates",
        { _ac_NewTemplate, _ac_RenameTemplate, _ac_EditTemplate, _ac_DeleteTemplateRule, _ac_DeleteTemplate,
            _ac_DeleteAllTemplateRules });

    // The row under the pointer is selected first, so that the menu acts on it.
    auto attachMenu = [this](QAbstractItemView *view, QMenu *menu) {
        connect(view, &QWidget::customContextMenuRequested, menu, [this, view, menu](const QPoint &pos) {
            const QModelIndex index = view->indexAt(pos);
            if (index.isValid())
                view->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            updateActions();
            menu->popup(view->viewport()->mapToGlobal(pos));
        });
    };
    attachMenu(m_lists->vtrUsers, popUsers);
    attachMenu(m_lists->vtrDevices, popDevices);
    attachMenu(m_lists->vtrGroups, popGroups);
    attachMenu(m_lists->vtrRules, popRules);
    attachMenu(m_lists->lbUsers, popRules);
    attachMenu(m_lists->vtrTemplates, popTemplates);
    attachMenu(m_lists->lbTemplates, popTemplates);

    // A double click runs the action only while it is enabled.
    auto attachDoubleClick = [this](QAbstractItemView *view, TActionId id) {
        connect(view, &QAbstractItemView::doubleClicked, this, [this, id] {
            updateActions();
            if (action(id)->isEnabled())
                action(id)->trigger();
        });
    };
    attachDoubleClick(m_lists->vtrUsers, _ac_EditUser);
    attachDoubleClick(m_lists->vtrDevices, _ac_EditDevice);
    attachDoubleClick(m_lists->lbUsers, _ac_EditRules);
    attachDoubleClick(m_lists->lbTemplates, _ac_EditTemplate);
}

QList<QString *> TMainForm::listColumnTexts()
{
    return { &Config.UserColumns, &Config.DeviceColumns, &Config.GroupColumns, &Config.RuleColumns,
        &Config.TemplateColumns };
}

void TMainForm::applyListColumns()
{
    const QList<TAdminTreeView *> views = m_lists->lists();
    const QList<QString *> texts = listColumnTexts();
    for (qsizetype i = 0; i < views.size(); ++i)
        views[i]->ApplyColumnWidths(ParseColumnWidths(*texts[i], views[i]->model()->columnCount()));
}

void TMainForm::storeListColumns()
{
    const QList<TAdminTreeView *> views = m_lists->lists();
    const QList<QString *> texts = listColumnTexts();
    for (qsizetype i = 0; i < views.size(); ++i)
        *texts[i] = ColumnWidthsText(views[i]->columnWidths());
}

void TMainForm::clearLists()
{
    m_lists->clearLists();
    // Emptied for good (the server is gone): the checks end.
    if (!m_server || !m_server->isOpen())
        followStates();
}

void TMainForm::fillLists(TAdminData *data)
{
    m_lists->setData(data);
    m_lists->fillAll();
    followStates();
}

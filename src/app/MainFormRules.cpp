// The main window's rule and template actions: the rule editor for a user or a template and the
// requests that commit its edits, deleting rules, creating, renaming and deleting templates, and
// applying templates to a user. Rule and template-rule answers trigger no reload, so every action
// here that sends them asks for the reload itself right after its last request.
#include "MainForm.h"

#include "AdminLists.h"
#include "Commands.h"
#include "DialogPrompts.h"
#include "FetchAll.h"
#include "GroupForm.h"
#include "RuleForm.h"
#include "RuleRequests.h"
#include "SelectForm.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>

#include <vector>

namespace {

// The window title for the group dialog when it edits a template instead of a group.
const QString Template = QStringLiteral("Template");

// What Apply Template keeps of a template across its dialog: a reload while the dialog is open
// frees the records the lists pointed at.
struct TTemplateEntry
{
    // The text shown for the template in the selection dialog.
    QString Name;
    QByteArray Stream; // the records applying the template adds
};

} // namespace

void TMainForm::createRuleTemplateActions()
{
    static const TActionHandler handlers[] = {
        { _ac_EditRules, &TMainForm::_ac_EditRulesExecute },
        { _ac_DeleteRule, &TMainForm::_ac_DeleteRuleExecute },
        { _ac_DeleteAllRules, &TMainForm::_ac_DeleteAllRulesExecute },
        { _ac_EditTemplate, &TMainForm::_ac_EditTemplateExecute },
        { _ac_DeleteTemplateRule, &TMainForm::_ac_DeleteTemplateRuleExecute },
        { _ac_DeleteTemplate, &TMainForm::_ac_DeleteTemplateExecute },
        { _ac_DeleteAllTemplateRules, &TMainForm::_ac_DeleteAllTemplateRulesExecute },
        { _ac_NewTemplate, &TMainForm::_ac_NewTemplateExecute },
        { _ac_RenameTemplate, &TMainForm::_ac_RenameTemplateExecute },
        { _ac_ApplyTemplate, &TMainForm::_ac_ApplyTemplateExecute },
    };
    bindActions(handlers);
}

void TMainForm::updateRuleTemplateActions()
{
    const int tab = pcMain->currentIndex();
    // Unlike the user, device and group actions, this needs only the connection, not loaded data;
    // handlers that read m_data check it themselves.
    const bool connected = m_server && m_server->IsConnected();
    const bool onRules = connected && tab == tsRules;
    const bool onTemplates = connected && tab == tsTemplates;
    const bool listUser = m_lists->selectedListUser() != nullptr;
    const bool listTemplate = m_lists->selectedListTemplate() != nullptr;

    action(_ac_EditRules)->setEnabled(onRules && listUser);
    // Delete Rule needs a rule row in the rules tree, not just a selected user.
    action(_ac_DeleteRule)->setEnabled(onRules && m_lists->SelectedRow(m_lists->vtrRules).Rule);
    action(_ac_DeleteAllRules)->setEnabled(onRules && listUser);
    action(_ac_EditTemplate)->setEnabled(onTemplates && listTemplate);
    action(_ac_DeleteTemplateRule)
        ->setEnabled(onTemplates && m_lists->SelectedRow(m_lists->vtrTemplates).Rule);
    action(_ac_DeleteTemplate)->setEnabled(onTemplates && listTemplate);
    action(_ac_DeleteAllTemplateRules)->setEnabled(onTemplates && listTemplate);
    action(_ac_NewTemplate)->setEnabled(onTemplates);
    action(_ac_RenameTemplate)->setEnabled(onTemplates && listTemplate);
    // Apply Template can start from a user row on the users tab or a user on the rules tab.
    action(_ac_ApplyTemplate)
        ->setEnabled(connected
            && ((tab == tsUsers && m_lists->SelectedRow(m_lists->vtrUsers).User)
                || (tab == tsRules && listUser)));
}

void TMainForm::CommitRuleEdits(
    const TRuleManager &memory, const TRuleManager &copy, qint32 ownerID, const TRuleCodeSet &codes)
{
    // The requests are built from the difference between the rules the editor started from and its
    // edited copy.
    sendRuleRequests(RuleEditRequests(memory, copy, ownerID, codes));
}

void TMainForm::sendRuleRequests(const TRuleRequests &requests)
{
    // If building any request failed, its error is shown and none of the requests are sent.
    if (!requests.ok()) {
        ShowMessageBox(requests.Error, TMsgKind::mkError, QMessageBox::Ok);
        return;
    }
    // An empty request list sends nothing, not even the reload.
    if (!m_server || requests.Requests.isEmpty())
        return;
    // The reload goes after the last request. Example: two rule requests make three sends, the
    // fetch last.
    for (const TRuleRequest &request : requests.Requests) {
        QByteArray data = request.Data;
        m_server->SendRequest(request.Code, &data);
    }
    m_server->SendRequest(rm::FetchAllCode);
}

void TMainForm::editRulesOf(
    qint32 ownerID, const QString &name, const TRuleManager &memory, const TRuleCodeSet &codes)
{
    TRuleForm form(this, ownerID, memory, m_data->Groups);
    form.setWindowTitle(form.windowTitle() + QStringLiteral(" for \"") + name + QLatin1Char('"'));
    // A cancelled editor, or a server object gone meanwhile, commits nothing.
    if (form.exec() != QDialog::Accepted || !m_server)
        return;
    // Against the rules the editor started from: the container may have been reloaded, or emptied
    // by a closed connection, while the editor was open.
    CommitRuleEdits(form.editor().original(), form.Rules(), ownerID, codes);
}

void TMainForm::_ac_EditRulesExecute()
{
    const TUser *user = m_data ? m_lists->selectedListUser() : nullptr;
    if (!user)
        return;
    // A rule needs a group to name, so without groups the editor is not opened.
    if (m_data->Groups.Count() == 0) {
        ShowMessageBox(QStringLiteral("No Groups Defined!"), TMsgKind::mkError, QMessageBox::Ok);
        return;
    }
    editRulesOf(user->ID, user->Name, m_data->Rules, UserRuleCodes());
}

void TMainForm::_ac_EditTemplateExecute()
{
    const TGroup *templ = m_data ? m_lists->selectedListTemplate() : nullptr;
    if (!templ)
        return;
    if (m_data->Groups.Count() == 0) {
        // Unlike the user case, the template case uses a plain dialog captioned "Fail" with no
        // icon.
        ShowDialogMessage(this, QStringLiteral("No Groups Defined!"), QStringLiteral("Fail"),
            QMessageBox::NoIcon, QMessageBox::Ok);
        return;
    }
    editRulesOf(templ->ID, templ->Name, m_data->TemplateRules, TemplateRuleCodes());
}

void TMainForm::deleteRuleOf(const TAdminTreeView *list, const TRuleCodeSet &codes)
{
    // Only the selected rule row is deleted; no confirmation is asked.
    const TRule *rule = m_lists->SelectedRow(list).Rule;
    if (!rule)
        return;
    TRuleRequests requests;
    TRecordStream record = codes.Record(*rule);
    // A failed record becomes the error, so sendRuleRequests shows it and sends nothing.
    if (record.ok())
        requests.Requests.append({ codes.Delete, std::move(record.Stream) });
    else
        requests.Error = record.Error;
    sendRuleRequests(requests);
}

void TMainForm::_ac_DeleteRuleExecute()
{
    deleteRuleOf(m_lists->vtrRules, UserRuleCodes());
}

void TMainForm::_ac_DeleteTemplateRuleExecute()
{
    deleteRuleOf(m_lists->vtrTemplates, TemplateRuleCodes());
}

void TMainForm::deleteAllRulesOf(qint32 ownerID, const TRuleManager &rules, const TRuleCodeSet &codes)
{
    // Only Yes proceeds; No and Cancel leave the rules as they are.
    if (ShowMessageBox(QStringLiteral("Are You Sure?"), TMsgKind::mkQuestion,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    // The single delete-all request is built from the in-memory rules of this owner.
    sendRuleRequests(DeleteAllRulesRequest(rules, ownerID, codes));
}

void TMainForm::_ac_DeleteAllRulesExecute()
{
    if (const TUser *user = m_data ? m_lists->selectedListUser() : nullptr)
        deleteAllRulesOf(user->ID, m_data->Rules, UserRuleCodes());
}

void TMainForm::_ac_DeleteAllTemplateRulesExecute()
{
    if (const TGroup *templ = m_data ? m_lists->selectedListTemplate() : nullptr)
        deleteAllRulesOf(templ->ID, m_data->TemplateRules, TemplateRuleCodes());
}

void TMainForm::_ac_NewTemplateExecute()
{
    TGroupForm form(this);
    // A template is created with the group dialog, titled as a template.
    form.setWindowTitle(Template);
    if (form.exec() != QDialog::Accepted)
        return;
    TGroup templ;
    form.StoreGroup(templ);
    sendRecord(rm::TemplateAddCode, TemplateRecord(templ));
}

void TMainForm::_ac_RenameTemplateExecute()
{
    const TGroup *selected = m_lists->selectedListTemplate();
    if (!selected)
        return;
    // The dialog edits a copy: the selected record may be gone by the time it closes.
    TGroup templ;
    // Only the ID and name are carried over, so the update carries nothing else of the template.
    templ.ID = selected->ID;
    templ.Name = selected->Name;
    TGroupForm form(this);
    form.setWindowTitle(Template);
    form.LoadGroup(templ);
    if (form.exec() != QDialog::Accepted)
        return;
    form.StoreGroup(templ);
    sendRecord(rm::TemplateUpdateCode, TemplateRecord(templ));
}

void TMainForm::_ac_DeleteTemplateExecute()
{
    const TGroup *templ = m_data ? m_lists->selectedListTemplate() : nullptr;
    if (!templ)
        return;
    // A template that still has rules is refused locally before the question.
    if (!m_data->TemplateRules.RulesOfOwner(templ->ID).isEmpty()) {
        ShowMessageBox(QStringLiteral("Some Rules are registered with this Template. Remove Them First!"),
            TMsgKind::mkError, QMessageBox::Ok);
        return;
    }
    // The record is built before the modal question, from the template as it is now.
    const TRecordStream record = TemplateRecord(*templ);
    if (ShowMessageBox(QStringLiteral("This will remove Template permanently!\r\nAre You Sure?"),
            TMsgKind::mkQuestion, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    sendRecord(rm::TemplateDeleteCode, record);
}

void TMainForm::_ac_ApplyTemplateExecute()
{
    if (!m_data)
        return;
    // The user comes from the users tree on the users tab, and otherwise from the rules tab's user
    // list.
    const TUser *user = pcMain->currentIndex() == tsUsers ? m_lists->SelectedRow(m_lists->vtrUsers).User
                                                          : m_lists->selectedListUser();
    if (!user)
        return;
    // Having no template at all is reported here; templates that all have no rules are caught
    // after the list is built.
    if (m_data->Templates.Count() == 0) {
        ShowMessageBox(QStringLiteral("No Templates Defined!"), TMsgKind::mkError, QMessageBox::Ok);
        return;
    }

    // What each template would add is worked out now, against the rules in memory at the start:
    // a reload or a closed connection while the dialog is open frees the records and may empty
    // the containers. The entries point at copies that live as long as this action.
    std::vector<TTemplateEntry> entries;
    // Templates with no rules are skipped, so entries and templateIDs stay in step, with entry i
    // standing for templateIDs[i].
    QList<qint32> templateIDs;
    for (const auto &templ : m_data->Templates) {
        if (!m_data->TemplateRules.RulesOfOwner(templ->ID).isEmpty()) {
            entries.push_back({ templ->Name, {} });
            templateIDs.append(templ->ID);
        }
    }
    QList<QByteArray> streams;
    QString error;
    // A failure while working out the streams shows its error, and no dialog opens.
    if (!TemplateApplyStreams(m_data->Rules, user->ID, templateIDs, m_data->TemplateRules, streams, &error)) {
        ShowMessageBox(error, TMsgKind::mkError, QMessageBox::Ok);
        return;
    }
    // streams[i] is taken as the records of templateIDs[i]. Example: templates A with rules, B
    // empty and C with rules give entries {A, C}, and streams 0 and 1 go to A and C.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].Stream = streams[static_cast<qsizetype>(i)];

    TSelectForm form(this);
    form.setWindowTitle(QStringLiteral("Templates"));
    form.lbInfo->setText(QStringLiteral("Select Template"));
    form.clearEntries();
    // The entries vector is not changed after this point, so the pointers handed to the form stay
    // valid through the dialog.
    for (TTemplateEntry &entry : entries)
        form.AddEntry(entry.Name, &entry);
    // Every template was found to be empty, so there is nothing to offer.
    if (form.entryCount() == 0) {
        ShowMessageBox(
            QStringLiteral("No Templates or all Templates are Empty!"), TMsgKind::mkError, QMessageBox::Ok);
        return;
    }
    if (form.exec() != QDialog::Accepted)
        return;

    QList<QByteArray> ticked;
    // Only the streams of ticked templates are gathered, in the order the form returns them, and
    // all of them go into one apply request.
    for (const TTemplateEntry *entry : form.Checked<TTemplateEntry>())
        ticked.append(entry->Stream);
    sendRuleRequests(ApplyTemplatesRequest(ticked, UserRuleCodes()));
}

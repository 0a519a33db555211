/*
 * Base of the settings dialogs. The constructor makes the three buttons; a derived dialog creates
 * its tree-widget page list and tab-widget pages as direct children, then calls Loaded. Loaded
 * fills the list from the visible tabs, links the two and places everything. The list and tabs
 * follow each other through listItemChanged and pageChanged, matched by plain caption, with
 * m_syncing stopping each from echoing the other. Geometry is fixed arithmetic redone on each
 * resize. OK goes through done, where a failed checkSettings points the error balloon at the field
 * instead of closing.
 */
#include "CustomSettingsForm.h"

#include "Balloon.h"
#include "DialogHelpers.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
constexpr int ListWidth = 150;
// Holds the untranslated caption of a list entry, which links it to its tab.
constexpr int CaptionRole = Qt::UserRole;

QPushButton *newButton(const QString &caption, const char *name, int width, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, focus on a button does not take Enter from OK, the default button.
    button->resize(width, 25);
    button->setAutoDefault(false);
    return button;
}
} // namespace

TCustomSettingsForm::TCustomSettingsForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_error(this)
{
    btnOK = newButton(QStringLiteral("OK"), "btnOK", 75, this);
    btnOK->setDefault(true);
    btnDefault = newButton(QStringLiteral("Default"), "btnDefault", 85, this);
    btnCancel = newButton(QStringLiteral("Cancel"), "btnCancel", 75, this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDefault, &QPushButton::clicked, this, &TCustomSettingsForm::btnDefaultClick);
}

int TCustomSettingsForm::pageTag(const QWidget *page)
{
    // A page without a "tag" property gives 0.
    return page->property("tag").toInt();
}

QString TCustomSettingsForm::plainCaption(const QString &caption)
{
    // Example: "Save && Load" becomes "Save & Load"; a single "&" stays.
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void TCustomSettingsForm::LoadSettings(const TAppConfig &) { }

void TCustomSettingsForm::StoreSettings(TAppConfig &) { }

void TCustomSettingsForm::ResetDefaults(int) { }

void TCustomSettingsForm::SelectPage(const QString &caption)
{
    if (!m_list)
        return;
    const QString wanted = plainCaption(caption);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        // Every match is made current in turn, so among duplicates the last one wins; each change
        // reaches listItemChanged, which switches the tab.
        if (QString::compare(item->data(0, CaptionRole).toString(), wanted, Qt::CaseInsensitive) == 0)
            m_list->setCurrentItem(item);
    }
}

void TCustomSettingsForm::SelectPageByTag(int tag)
{
    if (!m_pages)
        return;
    for (int i = 0; i < m_pages->count(); ++i) {
        // Goes through the tab's caption, so a page hidden when Loaded ran, having no list entry,
        // is not selected; nothing happens without a list.
        if (pageTag(m_pages->widget(i)) == tag)
            SelectPage(m_pages->tabText(i));
    }
}

void TCustomSettingsForm::RemovePage(const QString &caption)
{
    if (!m_list)
        return;
    const QString wanted = plainCaption(caption);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (QString::compare(
                m_list->topLevelItem(i)->data(0, CaptionRole).toString(), wanted, Qt::CaseInsensitive)
            == 0) {
            // Only the list entry goes; its tab stays in the page control.
            delete m_list->takeTopLevelItem(i);
            return;
        }
    }
}

void TCustomSettingsForm::Loaded()
{
    m_list = findChild<QTreeWidget *>(QString(), Qt::FindDirectChildrenOnly);
    m_pages = findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);

    if (m_list) {
        m_list->setHeaderHidden(true);
        m_list->setIndentation(19);
        m_list->setRootIsDecorated(false);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Cleared first, so the list ends up with one entry per visible tab whatever it held
        // before.
        m_list->clear();
        // Entries show the translated caption but keep the plain one, by which they find their
        // page, so that a translation catalogue cannot cut an entry off from its page.
        if (m_pages) {
            for (int i = 0; i < m_pages->count(); ++i) {
                if (!m_pages->isTabVisible(i))
                    continue;
                const QString plain = plainCaption(m_pages->tabText(i));
                auto *item = new QTreeWidgetItem(QStringList { Translate(plain) });
                item->setData(0, CaptionRole, plain);
                m_list->addTopLevelItem(item);
            }
        }
        connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { listItemChanged(item); });
    }
    if (m_pages) {
        // Set before pageChanged is connected, so this does not touch the list.
        m_pages->setCurrentIndex(0);
        connect(m_pages, &QTabWidget::currentChanged, this, &TCustomSettingsForm::pageChanged);
    }

    QList<QWidget *> order;
    if (m_list)
        order.append(m_list);
    if (m_pages)
        order.append(m_pages);
    // The chain runs list, pages, OK, Default, Cancel, skipping whichever of the first two was not
    // found.
    order << btnOK << btnDefault << btnCancel;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    arrange();
    // Centred on the primary screen's available area using the size arrange worked with.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TCustomSettingsForm::arrange()
{
    const int width = this->width();
    const int height = this->height();
    if (m_list)
        m_list->setGeometry(0, 0, ListWidth, height);
    if (m_pages) {
        // Example: width 600 puts the pages at x 156, 438 wide, leaving 44 pixels at the bottom
        // for the buttons.
        const int left = m_list ? ListWidth + 6 : 4;
        m_pages->setGeometry(left, 4, width - left - 6, height - 44);
    }
    const int top = height - 33;
    // With width 600: Cancel at 517, Default at 424, OK at 341, 8 pixels apart and 8 from the
    // right edge.
    btnCancel->move(width - 83, top);
    btnDefault->move(width - 176, top);
    btnOK->move(width - 259, top);
}

void TCustomSettingsForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

void TCustomSettingsForm::listItemChanged(QTreeWidgetItem *item)
{
    // With m_syncing set the change came from pageChanged, and answering it would bounce back.
    if (!item || !m_pages || m_syncing)
        return;
    m_syncing = true;
    const QString caption = item->data(0, CaptionRole).toString();
    for (int i = 0; i < m_pages->count(); ++i) {
        // An exact, case-sensitive match on the plain caption, unlike SelectPage.
        if (plainCaption(m_pages->tabText(i)) == caption)
            m_pages->setCurrentIndex(i);
    }
    m_syncing = false;
}

void TCustomSettingsForm::pageChanged(int index)
{
    // index is -1 when the tab widget has no current page.
    if (!m_list || m_syncing || index < 0)
        return;
    m_syncing = true;
    const QString caption = plainCaption(m_pages->tabText(index));
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, CaptionRole).toString() == caption)
            m_list->setCurrentItem(item);
    }
    m_syncing = false;
}

void TCustomSettingsForm::btnDefaultClick()
{
    ResetDefaults(m_pages && m_pages->currentWidget() ? pageTag(m_pages->currentWidget()) : -1);
}

void TCustomSettingsForm::done(int result)
{
    // Only OK is checked; a failed check reports at the field the error names and returns, leaving
    // the dialog open. Any close that gets past this hides the balloon first.
    if (result == QDialog::Accepted) {
        const TInputError error = checkSettings();
        if (!error.ok()) {
            m_error.report(settingsField(error.Field), error.Message);
            return;
        }
    }
    m_error.balloon()->Hide();
    QDialog::done(result);
}

/*
 * Runs the module's functions inside an MDI main window. A menu item or program name leads to an
 * exported entry point found through resolveExport, while the functions installed in host() create
 * a class through ClassRegistry and show it as MDI child, modal dialog or data module. Entry
 * points take no arguments, so a parameter or batch query waits in pendingParam_ or pendingBatch_
 * until a window picks it up. The constructor does not fill host(); installHostFunctions does, and
 * the destructor empties it again. Master tables and the approval switches get windows built here.
 */
#include "HostWindow.h"

#include "Edition.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlTableModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

#include "ClassRegistry.h"
#include "HostInterface.h"
#include "Language.h"
#include "StandardTexts.h"
#include "MForm.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/Approval.h"

namespace qenhost {
using namespace qen;

namespace {

// The module's functions by menu group: export name and caption text number of set HOST.
struct MenuEntry {
    // runProgram matches this without regard to case, but the module is asked for it exactly as
    // spelled here.
    const char* exportName;
    int caption;
};
struct MenuGroup {
    int caption;
    std::vector<MenuEntry> entries;
};

// One table serves the menus, exportedEntryPoints and runProgram, so a function left out of it can
// be neither clicked nor opened by program name. It is built on the first call and the same object
// is returned afterwards.
const std::vector<MenuGroup>& menuGroups() {
    static const std::vector<MenuGroup> groups = {
        {100, {{"DoQenAA", 101}, {"DoQenBA", 102}, {"DoQenAB", 103}, {"DoQenBB", 104}, {"DoQenAC", 105},
               {"DoQenBC", 106}, {"DoQenBR", 107}, {"DoQenBS", 108}, {"DoQenAR", 109}}},
        {200, {{"DoQenCA", 201}, {"DoQenCB", 202}, {"DoQenCC", 203}, {"DoQenCC41", 204}, {"DoQenCC42", 205},
               {"DoQenCC421", 206}, {"DoQenCC45", 207}, {"DoQenCJ", 208}, {"DoQenCL", 209}, {"DoQenCB1", 210}}},
        {300, {{"DoQenDCA", 301}, {"DoQenDCB", 302}, {"DoQenDH", 303}, {"DoQenDI", 304}, {"DoQenDF", 305},
               {"DoQenDK", 306}, {"DoQenDE", 307}, {"DoQenDG", 308}}},
        {400, {{"DoQenExr", 401}, {"DoQenExp", 402}, {"DoQenAD", 403}, {"DoQenBD", 404}, {"DoQenDA", 405},
               {"DoQenFC", 406}, {"DoQenFD", 407}, {"DoQenDN", 408}, {"DoQenDO", 409}}},
        {500, {{"DoQenAF", 501}, {"DoQenBF", 502}, {"DoQenAG", 503}, {"DoQenBG", 504}, {"DoQenAH", 505},
               {"DoQenBH", 506}, {"DoQenAI", 507}, {"DoQenBI", 508}, {"DoQenAJ", 509}, {"DoQenBJ", 510},
               {"DoQenBK", 511}, {"DoQenAE", 512}, {"DoQenBE", 513}, {"DoQenAEB", 514}, {"DoQenBEB", 515},
               {"DoQenAO", 516}, {"DoQenBO", 517}, {"DoQenAP", 518}, {"DoQenBP", 519}, {"DoQenAM", 520},
               {"DoQenBM", 521}, {"DoQenAQ", 522}, {"DoQenBQ", 523}, {"DoQenAS", 524}, {"DoQenCD", 525},
               {"DoQenCE", 526}, {"DoQenCF", 527}, {"DoQenCG", 528}, {"DoQenCH", 529}, {"DoQenCI", 530},
               {"DoQenCK", 531}, {"DoQenCN", 532}, {"DoQenAT", 533}, {"DoQenAU", 534}}},
        {600, {{"DoQenAL", 601}, {"DoQenALA", 602}, {"DoQenALB", 603}, {"DoQenAN", 604}, {"DoQenBN", 605}}},
        {700, {{"DoQenAK", 701}, {"DoQenDJ", 702}}},
    };
    return groups;
}

// The order matters: an entry's caption is text 10 plus its position, so EA uses text 10 and EMB,
// the seventh, text 16. Inserting a row in the middle shifts the captions of those after it.
const MasterProgram kMasters[] = {
    {"EA", "CUST", "Customers and suppliers"}, {"EB", "SALM", "Staff"},         {"ED", "DEPT", "Departments"},
    {"EE", "ACCN", "Accounts"},                {"EH", "CUR_ID", "Currencies"},  {"EMA", "BANK", "Banks"},
    {"EMB", "BACC", "Bank accounts"},
};

QString hostText(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("HOST"), n); }

// Posts itself behind everything queued, at the lowest priority, until one round passes in which
// no other event was delivered; then the queue is empty and `settled` runs.
class Settler : public QObject {
public:
    // The filter sits on the application object, so it sees events for the other objects of the
    // GUI thread too, not just those of the parent window.
    Settler(QObject* parent, std::function<void()> settled) : QObject(parent), settled_(std::move(settled)) {
        QCoreApplication::instance()->installEventFilter(this);
        post();
    }

protected:
    bool eventFilter(QObject* watched, QEvent*) override {
        // The settler's own round events must not count as activity, or no round would ever be
        // quiet. Returning false lets the watched event go on to its receiver.
        if (watched != this) busy_ = true;
        return false;
    }
    bool event(QEvent* e) override {
        // Other events, the deferred delete among them, still need the base class.
        if (e->type() != kRound) return QObject::event(e);
        // A window that keeps posting (an animation) gets no more than kMaxRounds.
        if (busy_ && ++rounds_ < kMaxRounds) {
            post();
            return true;
        }
        // The filter goes first, so that what settled_ sets off is no longer watched. deleteLater
        // instead of delete keeps this object, and the function it is about to run, alive until
        // control returns to the event loop.
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        settled_();
        return true;
    }

private:
    // A registered type cannot be mistaken for one of Qt's own events or another registered one.
    static inline const QEvent::Type kRound = QEvent::Type(QEvent::registerEventType());
    static constexpr int kMaxRounds = 1000;
    void post() {
        // Cleared before posting, so a round judges just the events delivered since it was queued.
        busy_ = false;
        QCoreApplication::postEvent(this, new QEvent(kRound), Qt::LowEventPriority);
    }
    std::function<void()> settled_;
    bool busy_ = false;
    // Counts busy rounds: the 999th still posts another, the 1000th goes on to settled_ although
    // events keep arriving.
    int rounds_ = 0;
};


}  // namespace

// Ignores case, so "ema" finds EMA; an unknown code gives nullptr. The result points into
// kMasters, and runExe depends on that to work out the caption from the element's position.
const MasterProgram* masterProgram(const QString& code) {
    for (const auto& m : kMasters)
        if (code.compare(QLatin1String(m.code), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

// Returns at once; the window is closed later from the event loop. An empty screenshot path means
// closing without a picture.
void closeWhenSettled(QWidget& win, const QString& screenshot) {
    // The settler is the window's child: it runs only while the window exists.
    new Settler(&win, [w = &win, screenshot] {
        // The picture has to be taken before close, which may hide or delete the window.
        if (!screenshot.isEmpty()) w->grab().save(screenshot, "PNG");
        w->close();
    });
}

HostWindow::HostWindow(CompanyContext& ctx, QLibrary& module, QWidget* parent)
    : QMainWindow(parent), ctx_(ctx), module_(module), mdi_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("HostWindow"));
    // Qt's own dialogs (files, edit menus) speak the company's language.
    qen::LoadQtTranslations(ctx.language());
    setCentralWidget(mdi_);
    mdi_->setViewMode(QMdiArea::SubWindowView);
    setWindowTitle(QStringLiteral("Qen - %1 - %2").arg(ctx.record.CompName, ctx.record.UserName));
    statusBar()->showMessage(QStringLiteral("%1  %2  %3").arg(ctx.record.CompNo, ctx.record.CompName, ctx.record.UserName));
    // Has to be set before buildMenus, which asks it about each entry and leaves out those it
    // returns null for.
    resolveExport = [this](const QString& name) -> void* {
        return reinterpret_cast<void*>(module_.resolve(name.toLatin1().constData()));
    };
    buildMenus();
}

// The installed functions capture this window, so a call after its destruction would use a dead
// object. Both holders are emptied, whichever edition filled them.
HostWindow::~HostWindow() {
    host() = HostInterface();
    HostRunMDIChildNoParam() = nullptr;
}

void HostWindow::installHostFunctions() {
    HostInterface& h = host();
    h.RunDataModule = [this](const QString& c, QObject** i) { return runDataModule(c, i); };
    // The earlier edition's host offers the call without the parameter, the later one with it.
    if (IsEarlierEdition())
        HostRunMDIChildNoParam() = [this](const QString& c, QObject** i) { return runMdiChild(c, i, QString()); };
    else
        h.RunMDIChild = [this](const QString& c, QObject** i, const QString& p) { return runMdiChild(c, i, p); };
    h.RunDialog = [this](const QString& c, QObject** i) { return runDialog(c, i); };
    h.RunEXE = [this](const QString& code) { runExe(code); };
    h.RunDLL = [this](const QString& p, const QString& a) { runProgram(p, a); };
    // A bill of another program of the suite: the clerk is told which program holds it.
    h.RunDLL1 = [this](const QString& p, const QString& a) {
        if (!runProgram(p, a)) MessageDlg(hostText(ctx_, 900).arg(a.trimmed(), p.trimmed()), MsgDlgType::Information, mbOK);
    };
    // Like RunDLL, and unlike RunDLL1, this passes over an unknown program name without a message.
    h.RunDLL2 = [this](const QString& p, const QString& a) { runProgram(p, a); };
}

// Applies the same test as buildMenus, in the same order, so the list matches the module items on
// the menu bar.
QStringList HostWindow::exportedEntryPoints() const {
    QStringList out;
    for (const MenuGroup& g : menuGroups())
        for (const MenuEntry& e : g.entries)
            if (resolveExport(QString::fromLatin1(e.exportName))) out << QString::fromLatin1(e.exportName);
    return out;
}

void HostWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(hostText(ctx_, 1));
    for (const auto& m : kMasters) {
        const QString code = QString::fromLatin1(m.code);
        // The pointer difference is the entry's index: CUR_ID is fifth, index 4, and gets text 14.
        file->addAction(hostText(ctx_, 10 + int(&m - kMasters)), this, [this, code] { runExe(code); });
    }
    file->addAction(hostText(ctx_, 26), this, [this] {
        ApprovalSwitchesDialog dlg(ctx_, this);
        dlg.exec();
    });
    file->addSeparator();
    file->addAction(hostText(ctx_, 2), this, &QWidget::close);
    for (const MenuGroup& g : menuGroups()) {
        // Created at the first entry that resolves, so a group with nothing exported leaves no
        // empty menu behind.
        QMenu* menu = nullptr;
        for (const MenuEntry& e : g.entries) {
            if (!resolveExport(QString::fromLatin1(e.exportName))) continue;
            if (!menu) menu = menuBar()->addMenu(hostText(ctx_, g.caption));
            const QString name = QString::fromLatin1(e.exportName);
            menu->addAction(hostText(ctx_, e.caption), this, [this, name] { callEntryPoint(name); });
        }
    }
    QMenu* win = menuBar()->addMenu(hostText(ctx_, 3));
    win->addAction(hostText(ctx_, 4), mdi_, &QMdiArea::cascadeSubWindows);
    win->addAction(hostText(ctx_, 5), mdi_, &QMdiArea::tileSubWindows);
    win->addAction(hostText(ctx_, 6), mdi_, &QMdiArea::closeAllSubWindows);
}

// Returns false just for a name that does not resolve. An entry point that throws is reported to
// the user and still counts as found; its own int result is not used.
bool HostWindow::callEntryPoint(const QString& exportName) {
    using EntryFn = int (*)();
    auto fn = reinterpret_cast<EntryFn>(resolveExport(exportName));
    if (!fn) return false;
    // Menu clicks arrive through a Qt signal, and Qt does not support exceptions passing out of a
    // slot, so they are stopped here.
    try {
        fn();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Qen"), QString::fromLocal8Bit(e.what()));
    }
    return true;
}

// Returns 1 when *instance is already filled or has just been created, and 0 for a null pointer, a
// class the registry gives no object for, or an exception during creation.
int HostWindow::runDataModule(const QString& cls, QObject** instance) {
    if (!instance) return 0;
    if (*instance) return 1;
    QObject* obj = nullptr;
    try {
        obj = ClassRegistry::create(cls, ctx_, this);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Qen"), QString::fromLocal8Bit(e.what()));
        return 0;
    }
    if (!obj) return 0;
    *instance = obj;
    // Empties the caller's variable when the object dies, so the next call creates a new one. The
    // lambda writes through the pointer, so that variable must outlive the object.
    QObject::connect(obj, &QObject::destroyed, [instance] { *instance = nullptr; });
    return 1;
}

// Turns an exception from opening the window into a message and a 0 result, so none reaches the
// module code that called through host().
int HostWindow::runMdiChild(const QString& cls, QObject** instance, const QString& param) {
    try {
        return openMdiChild(cls, instance, param);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Qen"), QString::fromLocal8Bit(e.what()));
        return 0;
    }
}

int HostWindow::openMdiChild(const QString& cls, QObject** instance, const QString& param) {
    if (!instance) return 0;
    // An explicit parameter wins over the waiting one. The waiting one is cleared either way and
    // before the window is created, so a window opened during creation cannot pick it up.
    const QString p = param.isEmpty() ? pendingParam_ : param;
    pendingParam_.clear();
    auto* existing = qobject_cast<QWidget*>(*instance);
    if (!existing) {
        // Created without a parent because addSubWindow takes the widget over.
        QObject* obj = ClassRegistry::create(cls, ctx_, nullptr);
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) {
            // Reached with null or with an object that is no widget; deleting null does nothing.
            delete obj;
            QMessageBox::warning(this, QStringLiteral("Qen"), hostText(ctx_, 7).arg(cls));
            return 0;
        }
        // The rights are checked before the form joins the MDI area or is stored in *instance, so
        // it can simply be deleted here.
        if (auto* form = qobject_cast<MForm*>(w); form && !form->mayOpen()) {
            delete w;
            return 0;
        }
        // Closing has to destroy the widget as well as its frame: its destroyed signal is what
        // empties *instance, and a hidden leftover would be taken for an open window next time.
        w->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* sub = mdi_->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        *instance = w;
        QObject::connect(w, &QObject::destroyed, [instance] { *instance = nullptr; });
        existing = w;
        w->show();
        // A window wider or taller than the area starts at its top left corner, not beyond it.
        if (sub->x() < 0 || sub->y() < 0) sub->move(std::max(0, sub->x()), std::max(0, sub->y()));
    }
    // Inside the MDI area a widget's parent is its frame. New windows pass through here as well as
    // ones already open.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(existing->parentWidget())) {
        // An open window comes back to the front, restored when it was minimised.
        if (sub->isMinimized()) sub->showNormal();
        mdi_->setActiveSubWindow(sub);
    }
    const int handle = WindowRegistry::add(existing);
    // Also done for a window that was already open, so a second call with another parameter
    // reaches the same window.
    if (!p.isEmpty()) WindowRegistry::post(handle, WM_OPENWITHPARAM, p);
    return handle;
}

int HostWindow::runDialog(const QString& cls, QObject** instance) {
    try {
        return openDialog(cls, instance);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Qen"), QString::fromLocal8Bit(e.what()));
        return 0;
    }
}

// Returns the modal result, or 0 if nothing was shown. QDialog::Rejected is 0 too, so a caller
// cannot tell a cancelled dialog from one that did not open.
int HostWindow::openDialog(const QString& cls, QObject** instance) {
    if (!instance) return 0;
    auto* win = qobject_cast<QWidget*>(*instance);
    if (!win) {
        QObject* obj = ClassRegistry::create(cls, ctx_, this);
        // The module's modal windows are MForms (texts, program code, rights) or plain dialogs.
        auto* form = qobject_cast<MForm*>(obj);
        // Only these two kinds are accepted because the final line casts whatever is not an MForm
        // to QDialog. An *instance filled by the caller must therefore be one of them too.
        win = form ? static_cast<QWidget*>(form) : qobject_cast<QDialog*>(obj);
        if (!win) {
            delete obj;
            QMessageBox::warning(this, QStringLiteral("Qen"), hostText(ctx_, 7).arg(cls));
            return 0;
        }
        if (form) form->setWindowFlag(Qt::Dialog);  // a window of its own, owned by the host
        *instance = win;
        // No delete-on-close is set here, so a closed dialog can stay in *instance and be shown
        // again; this empties the variable once the object is destroyed.
        QObject::connect(win, &QObject::destroyed, [instance] { *instance = nullptr; });
    }
    // Looked up again because the window may come from an earlier call. The rights are thus asked
    // on each showing, not just at creation.
    auto* form = qobject_cast<MForm*>(win);
    // Rights fail closed: a window the user may not display is not shown, and goes.
    if (form && !form->mayOpen()) {
        pendingParam_.clear();
        // Deleting the form also empties *instance through the destroyed connection made above.
        delete form;
        return 0;
    }
    // A parameter handed over with the program's name is this window's, delivered while it shows.
    const QString param = pendingParam_;
    // Cleared before the modal loop starts, so windows opened from this dialog do not inherit the
    // parameter.
    pendingParam_.clear();
    const int handle = WindowRegistry::add(win);
    if (pendingBatch_) {
        // The answer is "set" SOH "kind" STX "caption".
        const int mode = *pendingBatch_;
        // Dropped before asking, so the first dialog that gets this far answers and later ones in
        // the same run are not asked.
        pendingBatch_.reset();
        const QString answer = WindowRegistry::query(handle, WM_QUERYBATCHINFO, mode, QString()).value_or(QString());
        // For "AB" SOH "1" STX "Title", soh is 2 and stx is 4, which gives "AB", "1" and "Title".
        // If either mark is missing, as in an empty answer, the result is an empty BatchInfo.
        const int soh = answer.indexOf(QChar(1)), stx = answer.indexOf(QChar(2), soh + 1);
        lastBatchInfo_ = soh < 0 || stx < 0 ? BatchInfo{}
                                            : BatchInfo{answer.left(soh), answer.mid(soh + 1, stx - soh - 1), answer.mid(stx + 1)};
    }
    // Has to be handed over before the modal call below, which does not return until the window is
    // finished.
    if (!param.isEmpty()) WindowRegistry::post(handle, WM_OPENWITHPARAM, param);
    return form ? form->showModal() : static_cast<QDialog*>(win)->exec();
}

// Opens an editable grid on one master table. Unknown codes are ignored, and each call makes a new
// window, even if one for the same table is open.
void HostWindow::runExe(const QString& code) {
    const MasterProgram* m = masterProgram(code);
    if (!m) return;
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(QStringLiteral("Master_%1").arg(QLatin1String(m->table)));
    w->setWindowTitle(hostText(ctx_, 10 + int(m - kMasters)));
    auto* model = new QSqlTableModel(w, ctx_.orvData());
    const QString table = QString::fromLatin1(m->table);
    // PostgreSQL folds unquoted names to lower case when tables are created, while the model looks
    // the table up by its exact name.
    model->setTable(ctx_.setting().engine == Engine::PostgreSQL ? table.toLower() : table);
    // Edits stay in the model until submitAll, which lets the save button write them together and
    // the revert button drop them together.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->select();
    auto* view = new QTableView(w);
    view->setModel(model);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto* add = new QPushButton(hostText(ctx_, 20), w);
    auto* del = new QPushButton(hostText(ctx_, 21), w);
    auto* save = new QPushButton(hostText(ctx_, 22), w);
    auto* revert = new QPushButton(hostText(ctx_, 23), w);
    QObject::connect(add, &QPushButton::clicked, w, [model] { model->insertRow(model->rowCount()); });
    QObject::connect(del, &QPushButton::clicked, w, [model, view] {
        // With manual submit a stored row is only marked here; it is deleted from the table when
        // the changes are saved.
        if (view->currentIndex().isValid()) model->removeRow(view->currentIndex().row());
    });
    QObject::connect(save, &QPushButton::clicked, w, [this, model] {
        // The chain stops at the first step that fails, and the rollback then undoes rows already
        // written. A failed submitAll keeps the edits in the model, so the user can correct them
        // and save again.
        if (!model->database().transaction() || !model->submitAll() || !model->database().commit()) {
            const QString why = model->lastError().text();
            model->database().rollback();
            QMessageBox::warning(this, QStringLiteral("Qen"), hostText(ctx_, 24).arg(why));
        }
    });
    QObject::connect(revert, &QPushButton::clicked, model, &QSqlTableModel::revertAll);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, del, save, revert}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(w);
    layout->addLayout(buttons);
    layout->addWidget(view);
    mdi_->addSubWindow(w)->resize(900, 500);
    w->show();
}

// The result tells whether the name is in the menu table, not whether the module exports it or a
// window opened.
bool HostWindow::runProgram(const QString& progName, const QString& param) {
    // A program of this module is opened through its entry point; the window gets the
    // parameter as its open-with-parameter message.
    QString name = progName.trimmed();
    // Names may come with or without the prefix: " QenCA " becomes "DoQenCA", and "doqenca" is
    // left as it is. Both match the table entry, whose spelling is then used for the lookup.
    if (!name.startsWith(QLatin1String("Do"), Qt::CaseInsensitive)) name = QStringLiteral("Do") + name;
    QString exportName;
    for (const MenuGroup& g : menuGroups())
        for (const MenuEntry& e : g.entries)
            if (name.compare(QLatin1String(e.exportName), Qt::CaseInsensitive) == 0) exportName = QString::fromLatin1(e.exportName);
    if (exportName.isEmpty()) return false;  // another module's program: not part of this host
    callEntryPoint(exportName, param);
    return true;
}

// Calls an entry point with a batch query waiting for the dialog it opens; openDialog stores the
// answer in lastBatchInfo_. That is emptied first, so a run without an answer does not show the
// previous one's.
bool HostWindow::runUnattended(const QString& exportName, int batchMode, const QString& param) {
    lastBatchInfo_ = {};
    pendingBatch_ = batchMode;
    const bool found = callEntryPoint(exportName, param);
    // Needed when no dialog took the query; otherwise the next one opened by hand would be asked.
    pendingBatch_.reset();
    return found;
}

bool HostWindow::callEntryPoint(const QString& exportName, const QString& param) {
    // The window the entry point opens takes the parameter; whatever it opened (or if it opened
    // nothing), none is left for the next window.
    pendingParam_ = param;
    // The overload called here catches std::exception itself, so the clearing below is still
    // reached after such a failure.
    const bool found = callEntryPoint(exportName);
    pendingParam_.clear();
    return found;
}

ApprovalSwitchesDialog::ApprovalSwitchesDialog(CompanyContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("ApprovalSwitchesDialog"));
    setWindowTitle(hostText(ctx, 26));
    const ApprovalSwitches s = ReadApprovalSwitches(ctx);
    approveOnSave = new QCheckBox(hostText(ctx, 27), this);
    approveOnSave->setChecked(s.isChkLimNrSH);
    keepFlows = new QCheckBox(hostText(ctx, 28), this);
    keepFlows->setChecked(s.isOutLimNrDisCnt);
    // The second switch only matters with the first.
    keepFlows->setEnabled(s.isChkLimNrSH);
    // Disabling the second box does not untick it; accept writes its state as it stands, even
    // while it is greyed out.
    connect(approveOnSave, &QCheckBox::toggled, keepFlows, &QWidget::setEnabled);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(hostText(ctx, 19), QDialogButtonBox::AcceptRole);
    buttons->addButton(hostText(ctx, 25), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ApprovalSwitchesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(approveOnSave);
    layout->addWidget(keepFlows);
    layout->addWidget(buttons);
}

// The dialog closes only after the switches are written. A false result or a DbError leaves it
// open with the user's choices intact; just the DbError brings up a message here.
void ApprovalSwitchesDialog::accept() {
    try {
        if (!WriteApprovalSwitches(ctx_, {approveOnSave->isChecked(), keepFlows->isChecked()})) return;
    } catch (const DbError& e) {
        MessageDlg(e.userText(), MsgDlgType::Error, mbOK);
        return;
    }
    QDialog::accept();
}

}  // namespace qenhost

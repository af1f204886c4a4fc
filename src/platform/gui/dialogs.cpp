#include "platform/gui/dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTranslator>

#include "platform/format.h"
#include "platform/gui/drawing.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {
DialogScript* g_script = nullptr;
std::function<std::string(int)> g_phrase;

// The questions of AskWhile open now, innermost last.
struct OpenQuestion {
    std::function<bool()> stillAsked;
    QMessageBox* box = nullptr;  // none while a script answers
    // While a script answers: the script and its record of the box.
    DialogScript* script = nullptr;
    size_t record = 0;
    bool ended = false;
};
std::vector<OpenQuestion*> g_questions;
// Where the next message box must not be.
QRect g_keepOff;
// Between the place kept free and the box, room for a window frame.
constexpr int kKeepOffGap = 48;

int DefaultAnswer(unsigned flags) {
    switch (flags & 0x0F) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        default: return IDCANCEL;
    }
}

template <typename T, typename D>
T Take(std::deque<T>& queue, D fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}
}  // namespace

DialogScript::DialogScript() : m_pPrevious(g_script) { g_script = this; }

DialogScript::~DialogScript() { g_script = m_pPrevious; }

DialogScript* DialogScript::Active() { return g_script; }

UnscriptedDialogs::UnscriptedDialogs() : m_pPaused(g_script) { g_script = nullptr; }

UnscriptedDialogs::~UnscriptedDialogs() { g_script = m_pPaused; }

void DialogScript::DropAnswers() {
    m_MessageBoxAnswers.clear();
    m_ModalHandlers.clear();
    m_FileAnswers.clear();
    m_ColorAnswers.clear();
    m_PopupAnswers.clear();
}

void KeepNextMessageBoxOff(const QRect& area) { g_keepOff = area; }

namespace {
// Below the area, or above it where the screen has no room below; where neither fits, beside
// it. Where nothing fits, the box stays where Qt put it.
void PlaceOff(QWidget& box, const QRect& area) {
    const QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QSize size = box.frameGeometry().size();
    const int centredX = std::clamp(area.center().x() - size.width() / 2, free.left(),
                                    std::max(free.left(), free.right() + 1 - size.width()));
    const int centredY = std::clamp(area.center().y() - size.height() / 2, free.top(),
                                    std::max(free.top(), free.bottom() + 1 - size.height()));
    const QPoint candidates[] = {
        {centredX, area.bottom() + 1 + kKeepOffGap},
        {centredX, area.top() - kKeepOffGap - size.height()},
        {area.right() + 1 + kKeepOffGap, centredY},
        {area.left() - kKeepOffGap - size.width(), centredY},
    };
    for (const QPoint& at : candidates) {
        if (!free.contains(QRect(at, size))) continue;
        box.move(at);
        return;
    }
}

// A message box that may have to keep off a place: its size is known only as it shows.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QRect keepOff;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!keepOff.isEmpty()) PlaceOff(*this, keepOff);
    }
};
}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                            unsigned flags) {
    auto box = std::make_unique<MessageBox>(owner);
    box->setWindowTitle(QString::fromStdString(caption));
    box->setText(QString::fromStdString(text));
    switch (flags & 0xF0) {
        case MB_ICONERROR: box->setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box->setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
        default: break;
    }
    switch (flags & 0x0F) {
        case MB_OKCANCEL:
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNOCANCEL:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            box->setStandardButtons(QMessageBox::Ok);
            break;
    }
    return box;
}

namespace {
// Answered in the moment it stopped being asked, before anyone said so: it ended all the same.
bool Ended(OpenQuestion* question) {
    if (question && !question->ended && !question->stillAsked()) question->ended = true;
    return question && question->ended;
}

int RunMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags,
                  OpenQuestion* question) {
    if (DialogScript* script = DialogScript::Active()) {
        const size_t index = script->messageBoxes.size();
        script->messageBoxes.push_back({text, caption, flags, 0, true});
        if (question) {
            question->script = script;
            question->record = index;
        }
        std::function<int()> handler = script->TakeMessageBoxAnswer();
        const int answer = handler ? handler() : DefaultAnswer(flags);
        const int result = Ended(question) ? IDENDED : answer;
        script->messageBoxes[index].answer = result;
        script->messageBoxes[index].open = false;
        return result;
    }
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(owner, text, caption, flags);
    if (question) question->box = box.get();
    static_cast<MessageBox&>(*box).keepOff = std::exchange(g_keepOff, QRect());
    const int chosen = box->exec();
    if (Ended(question)) return IDENDED;
    switch (chosen) {
        case QMessageBox::Ok: return IDOK;
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Cancel: return IDCANCEL;
        default: return DefaultAnswer(flags);  // closed by the window manager
    }
}
}  // namespace

std::function<int()> DialogScript::TakeMessageBoxAnswer() {
    return Take(m_MessageBoxAnswers, std::function<int()>());
}

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags) {
    return RunMessageBox(owner, text, caption, flags, nullptr);
}

int AskWhile(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags,
             std::function<bool()> stillAsked) {
    OpenQuestion question{std::move(stillAsked)};
    // What it asks about may be gone before it shows.
    if (!question.stillAsked()) return IDENDED;
    g_questions.push_back(&question);
    const int answer = RunMessageBox(owner, text, caption, flags, &question);
    g_questions.erase(std::find(g_questions.begin(), g_questions.end(), &question));
    return answer;
}

void EndQuestionsNoLongerAsked() {
    // A copy: ending one returns from its box only after this call.
    const std::vector<OpenQuestion*> open = g_questions;
    for (OpenQuestion* question : open) {
        if (question->ended || question->stillAsked()) continue;
        question->ended = true;
        if (question->box) question->box->done(QMessageBox::Cancel);
        if (question->script) question->script->messageBoxes[question->record].open = false;
    }
}

void SetDialogPhrases(std::function<std::string(int)> phrase) { g_phrase = std::move(phrase); }

std::string DialogPhrase(int id) { return g_phrase ? g_phrase(id) : std::string(); }

int RunModalDialog(QDialog& dialog) {
    if (DialogScript* script = DialogScript::Active()) {
        script->modalDialogs.push_back(dialog.metaObject()->className());
        DialogScript::ModalHandler handler = Take(script->m_ModalHandlers, DialogScript::ModalHandler());
        return handler ? handler(dialog) : IDCANCEL;
    }
    return dialog.exec();
}

namespace {
// The file dialog for saving: the name typed without extension gets that of the filter chosen
// at the moment the user accepts, before the dialog's own replace question, so that the
// question is about the file written. Qt's own dialog: a platform's native one would ask about
// the name as typed.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* owner, const QString& caption, const QString& start, const std::string& filter,
                   const std::string& defaultExtension)
        : QFileDialog(owner, caption, start, QString::fromStdString(FileDialogFilter(filter))),
          m_Filter(filter),
          m_DefaultExtension(defaultExtension) {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setDefaultSuffix(Suffix());
        // Qt greys Save for a name too long for the folder, and says nothing.
        m_pNote = new QLabel(this);
        m_pNote->setObjectName(QStringLiteral("nameNote"));
        m_pNote->setWordWrap(true);
        m_pNote->hide();
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(m_pNote, grid->rowCount(), 0, 1, -1);
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(name, &QLineEdit::textChanged, this, [this] { UpdateNote(); });
        connect(this, &QFileDialog::filterSelected, this, [this] {
            setDefaultSuffix(Suffix());
            UpdateNote();
        });
        connect(this, &QFileDialog::directoryEntered, this, [this] { UpdateNote(); });
    }

    void accept() override {
        setDefaultSuffix(Suffix());
        // The dialog gives back a listed file it marked while the name was typed, under the
        // filter chosen then: the name in the field, as the user sees it, is the one meant. A
        // file clicked in the list stands there whole. A folder chosen is opened, as before.
        if (auto* files = findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
            QItemSelectionModel* marked = files->selectionModel();
            const auto isFolder = [](const QModelIndex& row) {
                return QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).isDir();
            };
            if (marked) {
                const QModelIndexList rows = marked->selectedRows();
                if (std::none_of(rows.begin(), rows.end(), isFolder)) marked->clearSelection();
            }
        }
        QFileDialog::accept();
    }

private:
    // The name as it would be saved, with its extension, against the longest name its folder
    // takes.
    void UpdateNote() {
        const QStringList files = selectedFiles();
        long longest = -1;
        if (!files.isEmpty() && !files.front().isEmpty()) {
            const QFileInfo file(files.front());
            const QByteArray folder = QFile::encodeName(file.absolutePath());
            const long limit = file.isDir() ? -1 : ::pathconf(folder.constData(), _PC_NAME_MAX);
            if (limit > 0 && QFile::encodeName(file.fileName()).size() > limit) longest = limit;
        }
        const std::string note = longest > 0 ? Format(DialogPhrase(56107), unsigned(longest)) : std::string();
        m_pNote->setText(QString::fromStdString(note));
        m_pNote->setVisible(longest > 0);
    }

    QString Suffix() const {
        const int chosen = static_cast<int>(nameFilters().indexOf(selectedNameFilter()));
        return QString::fromStdString(SaveExtensionForFilter(m_Filter, chosen, m_DefaultExtension));
    }

    std::string m_Filter, m_DefaultExtension;
    QLabel* m_pNote;
};
}  // namespace

std::optional<std::string> AskFileName(QWidget* owner, bool save, const std::string& title, const std::string& filter,
                                       const std::string& initialPath, const std::string& defaultExtension) {
    if (DialogScript* script = DialogScript::Active()) {
        script->fileDialogs.push_back({save, title, filter, initialPath, {}});
        auto [path, chosen] = Take(script->m_FileAnswers, std::pair<std::optional<std::string>, int>());
        if (!path || !save) return path;
        std::string named = SavePathForFilter(*path, filter, chosen, defaultExtension);
        std::error_code ec;
        if (std::filesystem::exists(named, ec)) script->fileDialogs.back().replaceAsked = named;
        return named;
    }
    const QString caption = QString::fromStdString(title), start = QString::fromStdString(initialPath);
    if (!save) {
        const QString path =
            QFileDialog::getOpenFileName(owner, caption, start, QString::fromStdString(FileDialogFilter(filter)));
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    }
    SaveFileDialog dialog(owner, caption, start, filter, defaultExtension);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    return files.front().toStdString();
}

std::optional<uint32_t> AskColor(QWidget* owner, uint32_t initial) {
    if (DialogScript* script = DialogScript::Active()) {
        ++script->colorDialogs;
        return Take(script->m_ColorAnswers, std::optional<uint32_t>());
    }
    QColor chosen = QColorDialog::getColor(ColorFromRef(initial), owner);
    if (!chosen.isValid()) return std::nullopt;
    return ColorToRef(chosen);
}

uint32_t TrackPopupMenu(QMenu& menu, const QPoint& globalPos) {
    if (DialogScript* script = DialogScript::Active()) {
        ++script->popupMenus;
        return Take(script->m_PopupAnswers, 0u);
    }
    QAction* chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toUInt() : 0;
}

bool LoadPlatformTranslations(const std::string& languageCode) {
    // One translator for the process, replaced at each language change; Qt's own texts are
    // English without one.
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (languageCode.empty() || languageCode == "en") return true;
    auto loaded = std::make_unique<QTranslator>();
    if (!loaded->load(QStringLiteral("qtbase_") + QString::fromStdString(languageCode),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator = loaded.release();
    QCoreApplication::installTranslator(translator);
    return true;
}

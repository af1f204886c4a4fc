#include "platform/gui/dialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "platform/gui/drawing.h"

namespace {
DialogScript* g_script = nullptr;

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

void DialogScript::DropAnswers() {
    m_MessageBoxAnswers.clear();
    m_ModalHandlers.clear();
    m_FileAnswers.clear();
    m_ColorAnswers.clear();
    m_PopupAnswers.clear();
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                            unsigned flags) {
    auto box = std::make_unique<QMessageBox>(owner);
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

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags) {
    if (DialogScript* script = DialogScript::Active()) {
        int answer = Take(script->m_MessageBoxAnswers, DefaultAnswer(flags));
        script->messageBoxes.push_back({text, caption, flags, answer});
        return answer;
    }
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(owner, text, caption, flags);
    switch (box->exec()) {
        case QMessageBox::Ok: return IDOK;
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Cancel: return IDCANCEL;
        default: return DefaultAnswer(flags);  // closed by the window manager
    }
}

int RunModalDialog(QDialog& dialog) {
    if (DialogScript* script = DialogScript::Active()) {
        script->modalDialogs.push_back(dialog.metaObject()->className());
        DialogScript::ModalHandler handler = Take(script->m_ModalHandlers, DialogScript::ModalHandler());
        return handler ? handler(dialog) : IDCANCEL;
    }
    return dialog.exec();
}

std::optional<std::string> AskFileName(QWidget* owner, bool save, const std::string& title, const std::string& filter,
                                       const std::string& initialPath, const std::string& defaultExtension) {
    if (DialogScript* script = DialogScript::Active()) {
        script->fileDialogs.push_back({save, title, filter, initialPath});
        auto [path, chosen] = Take(script->m_FileAnswers, std::pair<std::optional<std::string>, int>());
        if (!path || !save) return path;
        return SavePathForFilter(*path, filter, chosen, defaultExtension);
    }
    const QString qtFilter = QString::fromStdString(FileDialogFilter(filter));
    const QString caption = QString::fromStdString(title), start = QString::fromStdString(initialPath);
    QString selected;
    const QString path = save ? QFileDialog::getSaveFileName(owner, caption, start, qtFilter, &selected)
                              : QFileDialog::getOpenFileName(owner, caption, start, qtFilter);
    if (path.isEmpty()) return std::nullopt;
    if (!save) return path.toStdString();
    const int chosen = static_cast<int>(qtFilter.split(";;").indexOf(selected));
    return SavePathForFilter(path.toStdString(), filter, chosen, defaultExtension);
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

#include "pages/device/bitmappicture.h"

#include <QApplication>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/vorlantaapp.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/systemerror.h"

namespace {

void ShowPictureError(const std::string& text) {
    ShowMessageBox(QApplication::activeWindow(), text, kPictureErrorCaption, MB_OK | MB_ICONERROR);
}

// The file and the system's reason, in the user's language once the program's texts are there.
std::string PictureOpenMessage(const std::string& path, int error) {
    if (!HasTheApp()) return path + ": " + std::strerror(error);
    const CVorlantaApp& app = TheApp();
    const auto phrase = [&](int id) { return app.Phrase(id); };
    return Format(phrase(kPictureOpenFailedPhrase), path, SystemErrorText(error, phrase));
}

// The file's bytes, or the reason they cannot be read. Only regular files of a bounded
// size are opened, so that a FIFO or device named by a model file cannot hang the program.
bool ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes, int& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = ENOENT;
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = EINVAL;
        return false;
    }
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxPictureFileBytes) {
        error = ec ? ec.value() : EFBIG;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno ? errno : EACCES;
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

}  // namespace

CBitmapPicture::CBitmapPicture() = default;

CBitmapPicture::~CBitmapPicture() { ReleasePicture(); }

bool CBitmapPicture::LoadFile(const std::string& path) {
    ReleasePicture();
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!ReadPictureFile(path, bytes, error)) {
        m_nLength = 0;
        m_nWidth = m_nHeight = 0;
        ShowPictureError(PictureOpenMessage(path, error));
        return false;
    }
    if (!bytes.empty()) LoadFromBuffer(bytes.data(), bytes.size());
    m_nLength = static_cast<uint32_t>(bytes.size());
    if (!m_pPicture) {
        m_nWidth = m_nHeight = 0;
        return false;
    }
    m_nWidth = m_pPicture->width();
    m_nHeight = m_pPicture->height();
    return MakeBitmap();
}

bool CBitmapPicture::LoadFromBuffer(const uint8_t* bytes, size_t count) {
    ReleasePicture();
    if (!bytes || count == 0) return true;
    auto image = std::make_unique<QImage>();
    // A decoder failure is no error here: the caller finds no picture.
    if (image->loadFromData(bytes, static_cast<int>(count)) && !image->isNull()) m_pPicture = std::move(image);
    return true;
}

bool CBitmapPicture::MakeBitmap() {
    if (!m_pPicture) return false;
    m_Bitmap = m_pPicture->convertToFormat(QImage::Format_RGB32);
    ReleasePicture();
    return !m_Bitmap.isNull();
}

void CBitmapPicture::ReleasePicture() { m_pPicture.reset(); }

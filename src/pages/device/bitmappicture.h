// The model picture of the receiver page: a picture file (JPG, GIF, BMP, PNG) decoded into a
// bitmap for drawing, with its size in pixels. The size stays when the bitmap is deleted.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr const char* kPictureErrorCaption = "CPanoramaBitmap Error";
// A picture file that does not open: its path and the system's reason.
constexpr int kPictureOpenFailedPhrase = 20205;
// Larger files are not taken as pictures.
constexpr uint64_t kMaxPictureFileBytes = 64ull << 20;

class CBitmapPicture {
public:
    CBitmapPicture();
    ~CBitmapPicture();

    // Reads the file and makes the bitmap; true when a bitmap was made. A file that does not
    // open (or is no regular file of a sensible size) is reported in a message box; a file
    // that is no picture gives false without a message.
    bool LoadFile(const std::string& path);
    // Decodes a picture held in memory; true unless the bytes could not be taken at all.
    bool LoadFromBuffer(const uint8_t* bytes, size_t count);
    // Turns the decoded picture into the bitmap and lets the decoded picture go.
    bool MakeBitmap();
    void ReleasePicture();
    // Deletes the bitmap; width and height stay.
    void DeleteObject() { m_Bitmap = QImage(); }
    bool HasBitmap() const { return !m_Bitmap.isNull(); }
    const QImage& Bitmap() const { return m_Bitmap; }

    int32_t m_nHeight = 0;
    uint32_t m_nLength = 0;
    int32_t m_nWidth = 0;

private:
    std::unique_ptr<QImage> m_pPicture;  // held only while a load runs
    QImage m_Bitmap;
};

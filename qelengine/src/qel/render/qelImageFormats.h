#pragma once
// The header readers of qelImageHeader, one per format. Each is handed a
// reader at the start of the file, whose signature has been recognised, and
// fills the header: format, size, decoded bytes per pixel, and the reason
// when the file is refused.
#include "qel/render/qelByteReader.h"
#include "qel/render/qelImageHeader.h"

namespace QVD {
namespace imageformats {

// Codecs OpenCV decodes.
void inspectPng(qelByteReader& in, qelImageHeader& header);
void inspectJpeg(qelByteReader& in, qelImageHeader& header);
void inspectTiff(qelByteReader& in, qelImageHeader& header);
void inspectWebP(qelByteReader& in, qelImageHeader& header);
void inspectJpeg2000(qelByteReader& in, qelImageHeader& header);
void inspectDicom(qelByteReader& in, qelImageHeader& header);

// Raster formats: OpenCV's (BMP, PNM, PFM, Sun raster, Radiance HDR) and
// those read in this process (TGA, PIC, GIF, PSD).
void inspectBmp(qelByteReader& in, qelImageHeader& header);
void inspectPnm(qelByteReader& in, qelImageHeader& header);
void inspectPfm(qelByteReader& in, qelImageHeader& header);
void inspectSunRaster(qelByteReader& in, qelImageHeader& header);
void inspectHdr(qelByteReader& in, qelImageHeader& header);
void inspectTga(qelByteReader& in, qelImageHeader& header);
void inspectPic(qelByteReader& in, qelImageHeader& header);
void inspectGif(qelByteReader& in, qelImageHeader& header);
void inspectPsd(qelByteReader& in, qelImageHeader& header);

// The size just read from `in`: the file is cut short when the reader ran out,
// else the header claims it (qelImageHeader::claimSize).
bool claimReadSize(const qelByteReader& in, qelImageHeader& header, std::int64_t width, std::int64_t height);

// Whether the 18 bytes at the reader's start make a TGA header stb_image
// reads (TGA has no signature); the sides may be 0.
bool looksLikeTga(const qelByteReader& in);

}  // namespace imageformats
}  // namespace QVD

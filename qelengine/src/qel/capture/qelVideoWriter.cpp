/*
 * Wraps an OpenCV video writer, fitting each frame to the size the file was opened with and
 * closing the file on destruction.
 */
#include "qel/capture/qelVideoWriter.h"

#include <opencv2/imgproc.hpp>

namespace QVD {

qelVideoWriter::qelVideoWriter() = default;

qelVideoWriter::~qelVideoWriter()
{
    release();
}

bool qelVideoWriter::open()
{
    int codec = -1;
    if (!m_defaultCodec) {
        // A codec code is built from exactly four characters; the default choice passes -1
        // instead.
        if (m_codec.size() != 4)
            return false;
        codec = cv::VideoWriter::fourcc(m_codec[0], m_codec[1], m_codec[2], m_codec[3]);
    }
    if (!m_writer.open(m_fileName, m_apiPreference, codec, m_fps, cv::Size(m_width, m_height), m_color))
        return false;
    // The result is ignored, so a backend that refuses the quality still counts as open.
    m_writer.set(cv::VIDEOWRITER_PROP_QUALITY, 100);
    return true;
}

void qelVideoWriter::write(const cv::Mat& frame)
{
    if (frame.empty() || !m_writer.isOpened())
        return;
    if (frame.cols == m_width && frame.rows == m_height) {
        m_writer.write(frame);
        return;
    }
    // Stretches to the file's size without keeping the aspect ratio.
    cv::Mat scaled;
    cv::resize(frame, scaled, cv::Size(m_width, m_height), 0, 0, cv::INTER_LINEAR);
    m_writer.write(scaled);
}

void qelVideoWriter::release()
{
    if (m_writer.isOpened())
        m_writer.release();
}

}  // namespace QVD

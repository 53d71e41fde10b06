#pragma once
// Settings of one video file around OpenCV's video writer; frames of any size are scaled
// to the file's size.
#include <opencv2/videoio.hpp>

#include <string>

namespace QVD {

class qelVideoWriter
{
public:
    qelVideoWriter();
    // Releases the writer when it is open.
    virtual ~qelVideoWriter();

    // Opens the file with the settings below. False when the codec is not four characters
    // (and no default codec is asked for) or the back end refuses.
    bool open();
    bool isOpened() const { return m_writer.isOpened(); }
    // Writes the frame, scaled bilinearly to width x height when its size differs. Frames
    // are expected in the colour layout the writer was opened for. Nothing happens for an
    // empty frame or a closed writer.
    void write(const cv::Mat& frame);
    void release();

    // For owners that open the writer themselves.
    cv::VideoWriter& getWriter() { return m_writer; }

    int getApiPreference() const { return m_apiPreference; }
    void setApiPreference(int api) { m_apiPreference = api; }
    const std::string& getFileName() const { return m_fileName; }
    void setFileName(const std::string& fileName) { m_fileName = fileName; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    void setSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    double getFps() const { return m_fps; }
    void setFps(double fps) { m_fps = fps; }
    bool isColor() const { return m_color; }
    void setColor(bool color) { m_color = color; }
    // Lets the back end choose the codec (code -1) instead of the four characters.
    bool isDefaultCodec() const { return m_defaultCodec; }
    void setDefaultCodec(bool useDefault) { m_defaultCodec = useDefault; }
    const std::string& getCodec() const { return m_codec; }
    void setCodec(const std::string& fourCharacters) { m_codec = fourCharacters; }

private:
    cv::VideoWriter m_writer;
    int m_apiPreference = cv::CAP_FFMPEG;
    std::string m_fileName;
    int m_width = 640;
    int m_height = 480;
    double m_fps = 25.0;
    bool m_color = true;
    bool m_defaultCodec = false;
    std::string m_codec = "H264";
};

}  // namespace QVD

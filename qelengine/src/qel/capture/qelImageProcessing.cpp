/*
 * Runs a camera frame through a fixed chain of filters; some helpers test their own setting,
 * others are guarded in process(). The settings and the face detector share one mutex, held for
 * the whole frame, so a changed setting takes effect with the next one. The filter helpers build
 * their result in a new cv::Mat and then point frame at it, so another cv::Mat sharing the old
 * pixels keeps them. A step may change the size or channel count, so later steps test the frame as
 * it has become. The value curves use 256-entry tables and need 8-bit frames.
 */
#include "qel/capture/qelImageProcessing.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace QVD {

namespace {

// Clamps before converting, because a double outside the range of uchar has no defined conversion.
// 254.6 becomes 255 and -3 becomes 0.
uchar clampRound(double v)
{
    return static_cast<uchar>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Same limits as clampRound(), but the fraction is dropped: 254.6 becomes 254.
uchar clampTrunc(double v)
{
    return static_cast<uchar>(std::clamp(v, 0.0, 255.0));
}

// Scales both sides, then shortens one of them so that cutting to whole pixels does not distort
// the picture. A 100 by 75 frame at 50 percent first gives 50 by 37; 37 is below 0.75 * 50 = 37.5,
// so the width is worked out again from the height as 49.
void resizeFrame(cv::Mat& frame, int percent)
{
    if (percent <= 0 || percent == 100)
        return;
    const float factor = percent / 100.0f;
    int height = static_cast<int>(frame.rows * factor);
    int width = static_cast<int>(frame.cols * factor);
    const double aspect = double(frame.rows) / frame.cols;
    if (height >= aspect * width)
        height = static_cast<int>(aspect * width);
    else
        width = static_cast<int>(double(frame.cols) / frame.rows * height);
    // A percentage too small for this frame would leave no pixel.
    if (width <= 0 || height <= 0)
        return;
    cv::Mat out;
    cv::resize(frame, out, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    frame = out;
}

void flipFrame(cv::Mat& frame, int mode)
{
    // OpenCV's codes: 0 around the horizontal axis, 1 around the vertical one, -1 both.
    static const int codes[] = {0, 1, -1};
    // Modes start at 1 and index the table less one; 0 and unknown modes leave the frame alone.
    if (mode < 1 || mode > 3)
        return;
    cv::Mat out;
    cv::flip(frame, out, codes[mode - 1]);
    frame = out;
}

void rotateFrame(cv::Mat& frame, double angle)
{
    if (angle == 0.0)
        return;
    cv::Mat out;
    // Quarter turns only move pixels, so nothing is interpolated and the sides swap: 640 by 480
    // becomes 480 by 640. Transposing and then flipping top to bottom turns the picture 90 degrees
    // anticlockwise, the direction getRotationMatrix2D() also uses for positive angles. The
    // comparison is exact, so any other value, -90 included, is resampled below.
    if (angle == 90.0 || angle == 270.0) {
        cv::Mat turned;
        cv::transpose(frame, turned);
        cv::flip(turned, out, angle == 90.0 ? 0 : 1);
    } else if (angle == 180.0) {
        cv::flip(frame, out, -1);
    } else {
        const cv::Point2f centre(frame.cols / 2.0f, frame.rows / 2.0f);
        cv::Mat matrix = cv::getRotationMatrix2D(centre, angle, 1.0);
        const cv::Rect2f bounds =
            cv::RotatedRect(centre, cv::Size2f(frame.size()), float(angle)).boundingRect2f();
        matrix.at<double>(0, 2) += bounds.width / 2.0 - frame.cols / 2.0;
        matrix.at<double>(1, 2) += bounds.height / 2.0 - frame.rows / 2.0;
        cv::warpAffine(frame, out, matrix, frame.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
    }
    frame = out;
}

void smoothFrame(cv::Mat& frame, int kernel, int type)
{
    // The Gaussian and median filters accept only odd sizes, and a size of 1 would change nothing.
    if (kernel <= 2 || kernel % 2 == 0)
        return;
    cv::Mat out;
    switch (type) {
    case 0:
        // A sigma of 0 makes OpenCV derive it from the kernel size.
        cv::GaussianBlur(frame, out, cv::Size(kernel, kernel), 0);
        break;
    case 1:
        cv::blur(frame, out, cv::Size(kernel, kernel));
        break;
    case 2:
        cv::medianBlur(frame, out, kernel);
        break;
    case 3:
        // Both sigmas follow the kernel: size 5 gives 10 for colour and, by integer division, 2
        // for space.
        cv::bilateralFilter(frame, out, kernel, 2.0 * kernel, kernel / 2);
        break;
    case 4:
        // The kernel serves as the patch size and 21 is the width of the search window. The
        // coloured variant takes 3-channel frames only.
        if (frame.channels() == 3)
            cv::fastNlMeansDenoisingColored(frame, out, 3.0f, 3.0f, kernel, 21);
        else
            cv::fastNlMeansDenoising(frame, out, 3.0f, kernel, 21);
        break;
    default:
        return;
    }
    frame = out;
}

void equaliseFrame(cv::Mat& frame, double clipLimit)
{
    const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(clipLimit, cv::Size(8, 8));
    // Equalises the luma plane alone, so the contrast changes while the two chroma planes stay as
    // they were. Equalising blue, green and red separately would shift the colours.
    auto equaliseColour = [&clahe](const cv::Mat& bgr) {
        cv::Mat ycrcb;
        cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
        std::vector<cv::Mat> planes;
        cv::split(ycrcb, planes);
        clahe->apply(planes[0], planes[0]);
        cv::merge(planes, ycrcb);
        cv::Mat out;
        cv::cvtColor(ycrcb, out, cv::COLOR_YCrCb2BGR);
        return out;
    };
    cv::Mat out;
    if (frame.channels() == 1) {
        clahe->apply(frame, out);
    } else if (frame.channels() == 3) {
        out = equaliseColour(frame);
    } else if (frame.channels() == 4) {
        std::vector<cv::Mat> planes;
        cv::split(frame, planes);
        cv::Mat bgr;
        cv::merge(std::vector<cv::Mat>(planes.begin(), planes.begin() + 3), bgr);
        // The temporary vector holds headers onto the buffers of the first three planes. Size and
        // type match, so split() writes into those buffers, and planes then has the new colours
        // beside its untouched fourth channel.
        cv::split(equaliseColour(bgr), std::vector<cv::Mat>(planes.begin(), planes.begin() + 3));
        cv::merge(planes, out);
    } else {
        return;
    }
    frame = out;
}

// Replaces every value of the first three channels through the table; a fourth channel is
// kept. Frames of other channel counts are left alone.
void applyToColourChannels(cv::Mat& frame, const cv::Mat& table)
{
    cv::Mat out;
    if (frame.channels() == 1 || frame.channels() == 3) {
        cv::LUT(frame, table, out);
    } else if (frame.channels() == 4) {
        // LUT() takes a table with either one channel or as many as the frame. The identity table
        // in fourth place maps each value to itself, which is what preserves that channel.
        cv::Mat identity(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            identity.at<uchar>(i) = static_cast<uchar>(i);
        cv::Mat table4;
        cv::merge(std::vector<cv::Mat>{table, table, table, identity}, table4);
        cv::LUT(frame, table4, out);
    } else {
        return;
    }
    frame = out;
}

// Colour frames round to the nearest value, 1-channel frames take the integer part.
cv::Mat valueTable(bool colour, const std::function<double(int)>& curve)
{
    // The curve is evaluated 256 times however large the frame is, so a slow function such as
    // pow() costs little here.
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = colour ? clampRound(curve(i)) : clampTrunc(curve(i));
    return table;
}

// Stretches values around the middle, 127.5, by the square of (contrast + 100) / 100. A contrast
// of 50 gives 2.25, so 100 becomes 65.625, stored as 66 in a colour frame and as 65 in a 1-channel
// one. Values driven past either end saturate.
void contrastFrame(cv::Mat& frame, int contrast)
{
    const float d = std::pow((contrast + 100.0f) / 100.0f, 2.0f);
    const cv::Mat table = valueTable(
        frame.channels() != 1, [d](int v) { return double(((v / 255.0f - 0.5f) * d + 0.5f) * 255.0f); });
    applyToColourChannels(frame, table);
}

// The factor doubles with every 50 steps: 50 gives 1 and 100 gives 2, where 100 becomes 200 and
// anything from 128 up becomes 255.
void exposureFrame(cv::Mat& frame, int exposure)
{
    const double d = std::pow(2.0, exposure / 50.0 - 1.0);
    const cv::Mat table =
        valueTable(frame.channels() != 1, [d](int v) { return std::min(v / 255.0 * d, 1.0) * 255.0; });
    applyToColourChannels(frame, table);
}

void gammaFrame(cv::Mat& frame, unsigned int gamma)
{
    // Exponents of 0 and below (gamma 100 and more) give values past 255, up to infinity
    // at 0: they saturate instead of wrapping around.
    const double exponent = 1.0 - gamma / 100.0;
    // Passing false drops the fraction for colour frames too. A gamma of 50 gives the exponent
    // 0.5, so 64 becomes 127. The table is applied directly, so unlike contrast and exposure it
    // also changes a fourth channel.
    const cv::Mat table =
        valueTable(false, [exponent](int v) { return 255.0 * std::pow(v / 255.0, exponent); });
    cv::Mat out;
    cv::LUT(frame, table, out);
    frame = out;
}

// Runs a per-pixel function on a 3-channel frame into a new image.
void mapPixels(cv::Mat& frame, const std::function<void(const cv::Vec3b&, cv::Vec3b&)>& f)
{
    // The frame must be 8-bit with 3 channels, since rows are read as Vec3b; process() checks the
    // channel count before calling the users of this helper. Writing to a separate image lets a
    // function read its whole input pixel while it fills the output.
    cv::Mat out(frame.size(), frame.type());
    for (int y = 0; y < frame.rows; ++y) {
        const cv::Vec3b* in = frame.ptr<cv::Vec3b>(y);
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < frame.cols; ++x)
            f(in[x], o[x]);
    }
    frame = out;
}

// Moves the two smaller channels away from the largest one, or towards it for a negative setting.
// At 50 the pixel (100, 150, 200) becomes (50, 125, 200); at -100 all three reach 200 and the
// pixel is grey. Channels equal to the maximum stay, so grey pixels never change.
void saturationFrame(cv::Mat& frame, int saturation)
{
    const double e = saturation * -0.01;
    mapPixels(frame, [e](const cv::Vec3b& p, cv::Vec3b& o) {
        const int m = std::max({p[0], p[1], p[2]});
        for (int c = 0; c < 3; ++c)
            o[c] = p[c] == m ? p[c] : clampRound(p[c] + (m - p[c]) * e);
    });
}

// Works like saturationFrame(), but the strength grows with the distance between the largest
// channel and the mean. At 100 the pixel (100, 150, 200) has mean 150, so the amount is -50 * 2 /
// 255, about -0.39, and the result is (61, 130, 200). Nearly grey pixels barely move.
void vibranceFrame(cv::Mat& frame, int vibrance)
{
    mapPixels(frame, [vibrance](const cv::Vec3b& p, cv::Vec3b& o) {
        const int m = std::max({p[0], p[1], p[2]});
        const double mean = (p[0] + p[1] + p[2]) / 3.0;
        const double amount = std::abs(m - mean) * 2.0 / 255.0 * -vibrance / 100.0;
        for (int c = 0; c < 3; ++c)
            o[c] = p[c] == m ? p[c] : clampRound(p[c] + (m - p[c]) * amount);
    });
}

void hueFrame(cv::Mat& frame, int shift)
{
    cv::Mat hsv;
    cv::cvtColor(frame, hsv, cv::COLOR_BGR2HSV);
    for (int y = 0; y < hsv.rows; ++y) {
        cv::Vec3b* p = hsv.ptr<cv::Vec3b>(y);
        // Only the hue byte changes. The sum is made in 64 bits because an extreme shift could
        // overflow int, and it is limited to a byte rather than wrapped: hue 10 with shift -30
        // gives 0.
        for (int x = 0; x < hsv.cols; ++x)
            p[x][0] =
                static_cast<uchar>(std::clamp<long long>(static_cast<long long>(p[x][0]) + shift, 0, 255));
    }
    cv::Mat out;
    cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
    frame = out;
}

// The order of the three sums matters: green uses the new red, and blue uses the new red and the
// new green. At 100 percent a grey pixel of 100 gets red 135.1, green 132.5 and blue 120.6, stored
// as (121, 133, 135) in blue, green, red order.
void sepiaFrame(cv::Mat& frame, int sepia)
{
    const double e = sepia / 100.0;
    mapPixels(frame, [e](const cv::Vec3b& p, cv::Vec3b& o) {
        const double b = p[0], g = p[1], r = p[2];
        const double r2 = std::min((1 - 0.607 * e) * r + 0.769 * e * g + 0.189 * e * b, 255.0);
        const double g2 = std::min((1 - 0.314 * e) * g + 0.349 * e * r2 + 0.168 * e * b, 255.0);
        const double b2 = std::min((1 - 0.869 * e) * b + 0.272 * e * r2 + 0.534 * e * g2, 255.0);
        o = cv::Vec3b(clampRound(b2), clampRound(g2), clampRound(r2));
    });
}

// Pushes values near either end onto it. A setting of 10 gives a margin of 25.5, so 230 and above
// become 255 and 25 and below become 0. Above 50 the two ranges overlap and the upper test, made
// first, wins: at 60 a value of 120 meets both and becomes 255.
void clipFrame(cv::Mat& frame, int clip)
{
    const double d = std::abs(double(clip)) * 2.55;
    mapPixels(frame, [d](const cv::Vec3b& p, cv::Vec3b& o) {
        for (int c = 0; c < 3; ++c)
            o[c] = p[c] > 255 - d ? 255 : p[c] < d ? 0 : p[c];
    });
}

void embossFrame(cv::Mat& frame)
{
    // The weights add up to 0, so a flat area gives 0 and the added 128 turns it mid-grey. Edges
    // come out lighter or darker than that, depending on their direction.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -1, 0, -1, 0, 1, 0, 1, 1);
    cv::Mat out;
    cv::filter2D(frame, out, -1, kernel, cv::Point(-1, -1), 128);
    frame = out;
}

// Paints each cell in its mean colour and then darkens everything outside a round dot. The cell
// must be large enough for a positive radius; process() calls this only above 5, where a cell of 6
// gives a radius of 2. The result has 3 channels whatever came in.
void dotMosaicFrame(cv::Mat& frame, int cell)
{
    if (frame.channels() == 4)
        cv::cvtColor(frame, frame, cv::COLOR_BGRA2BGR);
    else if (frame.channels() == 1)
        cv::cvtColor(frame, frame, cv::COLOR_GRAY2BGR);

    cv::Mat colour(frame.size(), CV_8UC3, cv::Scalar::all(0));
    cv::Mat mask(frame.size(), CV_8UC1, cv::Scalar::all(0));
    for (int y = 0; y < frame.rows; y += cell) {
        for (int x = 0; x < frame.cols; x += cell) {
            // Cells at the right and bottom edges are cut to the frame, as a region reaching
            // outside it would throw.
            const cv::Rect area(x, y, std::min(cell, frame.cols - x), std::min(cell, frame.rows - y));
            colour(area).setTo(cv::mean(frame(area)));
            cv::circle(mask, cv::Point(x + cell / 2, y + cell / 2), cell / 2 - 1, cv::Scalar(255), cv::FILLED,
                       cv::LINE_AA);
        }
    }
    // The smoothed dot edges in the mask become weights between 0 and 1, so the dots fade into
    // black instead of ending in steps. The colour image is split because mul() needs both sides
    // to have the same channel count.
    cv::Mat weight;
    mask.convertTo(weight, CV_32F);
    cv::normalize(weight, weight, 0, 1, cv::NORM_MINMAX);
    cv::Mat colourF;
    colour.convertTo(colourF, CV_32F);
    std::vector<cv::Mat> planes;
    cv::split(colourF, planes);
    for (cv::Mat& plane : planes)
        plane = plane.mul(weight);
    cv::merge(planes, colourF);
    cv::Mat out;
    colourF.convertTo(out, CV_8U);
    frame = out;
}

// A grey copy of a 3- or 4-channel frame; other frames as they are.
cv::Mat grey(const cv::Mat& frame)
{
    cv::Mat out;
    if (frame.channels() == 3)
        cv::cvtColor(frame, out, cv::COLOR_BGR2GRAY);
    else if (frame.channels() == 4)
        cv::cvtColor(frame, out, cv::COLOR_BGRA2GRAY);
    else
        out = frame;
    // A frame that needs no conversion is returned as a second header on the same pixels, so a
    // caller must not write into the result.
    return out;
}

void thresholdFrame(cv::Mat& frame, int level)
{
    cv::Mat blurred;
    cv::GaussianBlur(grey(frame), blurred, cv::Size(5, 5), 0);
    cv::Mat out;
    // The level counts down from white: 55 sets the limit at 200, and only values above it become
    // 255. A higher level therefore gives more white. The blur before it keeps single noisy pixels
    // from showing as specks.
    cv::threshold(blurred, out, 255 - level, 255, cv::THRESH_BINARY);
    frame = out;
}

}  // namespace

// The order of the steps is part of the result, since each works on what the one before it left.
// An exception from OpenCV passes to the caller; the lock is released, and frame keeps what the
// finished steps produced.
void qelImageProcessing::process(cv::Mat& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Settings& s = m_settings;
    if (frame.empty())
        return;
    // Several filters only know 3-channel colour frames.
    auto colour = [&frame] { return frame.channels() == 3; };

    resizeFrame(frame, s.resize);
    flipFrame(frame, s.flipMode);
    rotateFrame(frame, s.rotationAngle);
    // Detection follows the geometry steps so that the face position belongs to the resized and
    // turned picture, and precedes the filters so that they cannot disturb it.
    if (s.faceTracking)
        m_faceDetector.detect(frame, 5);
    smoothFrame(frame, s.smoothingKernel, s.smoothingType);
    if (s.edgePreservingStrength > 0 && colour()) {
        cv::Mat out;
        cv::edgePreservingFilter(frame, out, cv::RECURS_FILTER, float(s.edgePreservingStrength), 0.1f);
        frame = out;
    }
    if (s.equalisationClipLimit > 0.0)
        equaliseFrame(frame, s.equalisationClipLimit);
    if (s.sharpenSigma > 0) {
        cv::Mat blurred;
        cv::GaussianBlur(frame, blurred, cv::Size(0, 0), s.sharpenSigma);
        cv::Mat out;
        // Equals the frame plus half its difference from the blurred copy: a value of 120 over a
        // blurred 100 becomes 130. Flat areas do not change.
        cv::addWeighted(frame, 1.5, blurred, -0.5, 0, out);
        frame = out;
    }
    if (s.detailStrength > 0 && colour()) {
        cv::Mat out;
        cv::detailEnhance(frame, out, float(s.detailStrength), 0.02f);
        frame = out;
    }
    if (s.pencilSketchStrength > 0 && colour()) {
        cv::Mat sketchGrey, sketchColour;
        cv::pencilSketch(frame, sketchGrey, sketchColour, float(s.pencilSketchStrength), 0.1f, 0.03f);
        frame = sketchColour;
    }
    if (s.stylisationStrength > 0 && colour()) {
        cv::Mat out;
        cv::stylization(frame, out, float(s.stylisationStrength), 0.45f);
        frame = out;
    }
    if (s.brightness != 0) {
        cv::Mat out;
        // The offset is rounded down, so 10 percent adds 25 and -10 percent subtracts 26.
        // convertTo() saturates at both ends.
        frame.convertTo(out, -1, 1.0, std::floor(s.brightness / 100.0f * 255.0f));
        frame = out;
    }
    if (s.gain != 0) {
        cv::Mat out;
        // A gain of 50 multiplies by 2.25, so 100 becomes 225 and 120 saturates at 255. Black
        // stays black, unlike with contrast, which pivots around the middle.
        frame.convertTo(out, -1, std::pow((s.gain + 100.0) / 100.0, 2.0), 0.0);
        frame = out;
    }
    if (s.contrast != 0)
        contrastFrame(frame, s.contrast);
    if (s.saturation != 0 && colour())
        saturationFrame(frame, s.saturation);
    if (s.vibrance != 0 && colour())
        vibranceFrame(frame, s.vibrance);
    if (s.hueShift != 0 && colour())
        hueFrame(frame, s.hueShift);
    if (s.exposure != 0)
        exposureFrame(frame, s.exposure);
    if (s.gamma != 0)
        gammaFrame(frame, s.gamma);
    if (s.sepia > 0 && colour())
        sepiaFrame(frame, s.sepia);
    if (s.clipToExtremes > 0 && colour())
        clipFrame(frame, s.clipToExtremes);
    if (s.invert) {
        cv::Mat out;
        cv::bitwise_not(frame, out);
        frame = out;
    }
    if (s.emboss)
        embossFrame(frame);
    if (s.dotMosaicCell > 5)
        dotMosaicFrame(frame, s.dotMosaicCell);
    if (s.colorConversionCode >= 0) {
        cv::Mat out;
        // The code has to suit the channel count the frame has at this point, or cvtColor()
        // throws. The grey conversion after it still assumes blue, green, red order.
        cv::cvtColor(frame, out, s.colorConversionCode);
        frame = out;
    }
    if (s.grayscale && (frame.channels() == 3 || frame.channels() == 4))
        frame = grey(frame);
    if (s.thresholdLevel > 0)
        thresholdFrame(frame, s.thresholdLevel);
    // The box is drawn last so that no filter alters it. Dividing by the detector's scale maps the
    // face back to frame pixels: at a scale of 0.5, x = 100 becomes 200. This writes into the
    // frame's current pixels, not into a new image.
    if (s.faceTracking) {
        const cv::Rect& face = m_faceDetector.getTrackedFace();
        const double scale = m_faceDetector.getScale();
        const cv::Rect box(int(face.x / scale), int(face.y / scale), int(face.width / scale),
                           int(face.height / scale));
        cv::rectangle(frame, box, cv::Scalar(166, 154, 75), 1, cv::LINE_8);
    }
}

void qelImageProcessing::setSmoothingType(int type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.smoothingType = type;
}

void qelImageProcessing::setSmoothingKernel(int size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.smoothingKernel = size;
}

void qelImageProcessing::setFlipMode(int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.flipMode = mode;
}

void qelImageProcessing::setGrayscale(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.grayscale = on;
}

qelImageProcessing::Settings qelImageProcessing::getSettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

// Replaces the whole set under one lock, so a frame is processed with either the old settings or
// the new ones, not a mixture.
void qelImageProcessing::setSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
}

bool qelImageProcessing::loadFaceCascade(const std::string& file)
{
    // process() uses the detector under the same lock, so a cascade is not exchanged in the middle
    // of a detection.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faceDetector.loadCascade(file);
}

}  // namespace QVD

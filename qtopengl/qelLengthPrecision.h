#pragma once
// How a number field shows a length for models of a given size: a model 0.15 units across needs
// four decimals where one 2 units across needs three, and a step of 0.1 would jump over the whole
// of the first. The scale is the size of what the length measures, e.g. a bounding-box diagonal.
namespace QVD {

class qelLengthPrecision
{
public:
    // Decimals that show a thousandth of the scale, never fewer than `minimum`, at most 10.
    // A scale that is not a positive finite number gives `minimum`.
    static int decimals(double scale, int minimum);
    // `step` when it is at most a tenth of the scale, else the power of ten at or below a
    // hundredth of the scale (never below the smallest change `decimals` shows).
    static double step(double scale, double step, int decimals);
};

}  // namespace QVD

// Axis scales and tick labels: a nice range and step for an axis, its ticks, the position of a
// value along it, and number texts for ticks and data labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt/number_format.h"

namespace quorvane {

// Limits every value an axis meets: 0 for NaN and the infinities, else the value held to ±1e300.
double clean(double v);

struct Scale {
  double min = 0;
  double max = 1;
  double step = 0.2;

  // min, min + step, … max as whole multiples of the step (at most 51 ticks); the single tick
  // min when the range or the step is not positive and finite.
  std::vector<double> ticks() const;
  // (v − min) / (max − min) held to −0.5..1.5, so far-off values stand at most half an axis
  // beyond either end; 0 for a value that is not finite or a range that is not positive.
  float frac(double v) const;
};

// A range holding a and b (either order) whose ends are whole multiples of a step of 1, 2 or 5
// times a power of ten, at most 8 steps wide, with 5 % of room beyond a non-zero end. Zero is
// always inside with include_zero, else when both ends have one sign and the nearer one is
// within 5/6 of the farther (or equal to it). A degenerate range gives 0 to 1 by 0.2.
Scale nice_scale(double a, double b, bool include_zero);

// A number formatter made from a format code.
class Fmt {
 public:
  // The code is trimmed; empty or "General" (any letter case) gives the General formatter.
  explicit Fmt(std::string_view code);

  // The text of v. A tick or bin label passes its axis' step: a number within 1e-9 steps of 0
  // reads as 0 and General numbers get the step's decimals ("1.0" on a 0.2 step). A data label
  // passes no step. Texts from a format code are cut to 40 characters.
  std::string format(double v, std::optional<double> step) const;

  bool general() const { return general_; }

 private:
  NumberFormat format_;
  bool general_ = true;
};

}  // namespace quorvane

// The NIST StRD linear least-squares sets, shared by the test of LINEST and the test of the
// Regression tool's report: the reader of NIST's own files, the model each set is fitted with,
// and the certified digits each set must keep.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane::nist {

// A file's certified values and its data.
struct Certified {
  std::vector<double> estimates;   // B0 (B1 for the sets without an intercept), B1, ...
  std::vector<double> deviations;  // the standard deviation of each estimate
  double residual_sd = 0;
  double r_squared = 0;
  double ss_reg = 0;  // the analysis-of-variance table's sums of squares and F
  double ss_res = 0;
  double f = 0;  // 0 where the file says "Infinity" (an exact fit)
  std::vector<std::vector<double>> rows;  // per observation: y, then the predictors
};

// NIST's own file: "Bk  estimate  deviation" lines, the residual standard deviation, R², the
// analysis-of-variance table, and the data block whose first and last lines the header names.
inline Certified read_set(std::string_view name) {
  const auto path =
      std::filesystem::path(QV_SOURCE_DIR) / "tests/functions/data/nist-strd" / (std::string(name) + ".dat");
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  Certified c;
  std::size_t first = 0, last = 0;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string w;
    words >> w;
    if (w.size() >= 2 && w[0] == 'B' && std::isdigit(static_cast<unsigned char>(w[1]))) {
      double e = 0, d = 0;
      words >> e >> d;
      c.estimates.push_back(e);
      c.deviations.push_back(d);
    } else if (w == "Standard" && line.find("Deviation") != std::string::npos) {
      // The residual standard deviation ("Residual" on the line before); the table's column
      // heading has no number after it.
      std::istringstream rest(line.substr(line.find("Deviation") + 9));
      double sd = 0;
      if (rest >> sd) c.residual_sd = sd;
    } else if (w == "R-Squared") {
      words >> c.r_squared;
    } else if (w == "Regression") {
      double df = 0, ms = 0;
      words >> df >> c.ss_reg >> ms >> c.f;
    } else if (w == "Residual" && line.find("Standard") == std::string::npos) {
      double df = 0;
      words >> df >> c.ss_res;
    } else if (w == "Data" && line.find("(lines") != std::string::npos) {
      std::sscanf(line.c_str() + line.find("(lines"), "(lines %zu to %zu)", &first, &last);
    }
  }
  for (std::size_t i = first; i <= last && i <= lines.size(); ++i) {
    std::istringstream words(lines[i - 1]);
    std::vector<double> row;
    for (double x; words >> x;) row.push_back(x);
    if (!row.empty()) c.rows.push_back(row);
  }
  return c;
}

// How a set is fitted, and the certified digits every value of its fit keeps.
struct Set {
  const char* name;
  int degree;           // the polynomial sets: x, x², … of their one predictor; 0: the file's predictors
  bool through_origin;  // the sets certified without an intercept
  double least;
};

// Each set's least is what the extended-precision QR keeps on it, rounded down: the polynomial
// sets of high degree are ill-conditioned on purpose (Filip's normal equations lose every digit).
inline constexpr Set sets[] = {
    {"Norris", 1, false, 12},   {"Pontius", 2, false, 12},  {"NoInt1", 1, true, 14},    {"NoInt2", 1, true, 14},
    {"Filip", 10, false, 7},    {"Wampler1", 5, false, 10}, {"Wampler2", 5, false, 13}, {"Wampler3", 5, false, 10},
    {"Wampler4", 5, false, 10}, {"Wampler5", 5, false, 9},  {"Longley", 0, false, 14},
};

// The x values of one observation as the set's model takes them.
inline std::vector<double> predictors(const Set& set, const std::vector<double>& row) {
  if (set.degree == 0) return {row.begin() + 1, row.end()};
  std::vector<double> xs;
  for (int d = 1; d <= set.degree; ++d) xs.push_back(std::pow(row[1], d));
  return xs;
}

// What a fit gives, in the certified order (the intercept first when there is one).
struct Estimates {
  std::vector<double> estimates, deviations;
  double residual_sd = 0, r_squared = 0, ss_reg = 0, ss_res = 0, f = 0;
};

// Correct significant digits of x against the certified c (the log relative error, at most 15).
inline double digits(double x, double c) {
  if (x == c) return 15;
  if (c == 0) return std::min(15.0, -std::log10(std::fabs(x)));
  return std::min(15.0, -std::log10(std::fabs(x - c) / std::fabs(c)));
}

// The fewest digits any value of the fit keeps. An exact fit (certified residual 0) is met by
// deviations below 1e-9 of their estimates; its residual spread, sum and F are not compared.
inline double least_digits(const Certified& c, const Estimates& e) {
  double least = 15;
  EXPECT_EQ(e.estimates.size(), c.estimates.size());
  if (e.estimates.size() != c.estimates.size()) return 0;
  for (std::size_t j = 0; j < c.estimates.size(); ++j) {
    least = std::min(least, digits(e.estimates[j], c.estimates[j]));
    least = std::min(least, c.deviations[j] == 0
                                ? std::min(15.0, -std::log10(std::fabs(e.deviations[j]) / std::fabs(c.estimates[j]) + 1e-15))
                                : digits(e.deviations[j], c.deviations[j]));
  }
  least = std::min({least, digits(e.r_squared, c.r_squared), digits(e.ss_reg, c.ss_reg)});
  if (c.residual_sd != 0)
    least = std::min({least, digits(e.residual_sd, c.residual_sd), digits(e.ss_res, c.ss_res), digits(e.f, c.f)});
  return least;
}

}  // namespace quorvane::nist

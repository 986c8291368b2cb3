// LINEST against the certified values of the NIST StRD linear least-squares data sets: the
// polynomial sets are ill-conditioned on purpose, so a solve through the normal equations loses
// most of the digits that a QR decomposition keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fn_test_support.h"

namespace quorvane::testing_fn {
namespace {

struct Certified {
  std::vector<double> estimates;  // B0, B1, ...
  std::vector<double> deviations;
  double residual_sd = 0;
  double r_squared = 0;
  std::vector<double> ys, xs;  // one predictor: the polynomial sets and Norris
  std::vector<std::vector<double>> predictors;  // several predictors (Longley)
};

// NIST's own file: "Bk  estimate  deviation" lines, the residual standard deviation and R², and
// the data block whose first and last lines the header names.
Certified read_set(const std::string& name) {
  const auto path = std::filesystem::path(QV_SOURCE_DIR) / "tests/functions/data/nist-strd" / (name + ".dat");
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
    } else if (w == "Data" && line.find("(lines") != std::string::npos) {
      std::sscanf(line.c_str() + line.find("(lines"), "(lines %zu to %zu)", &first, &last);
    }
  }
  for (std::size_t i = first; i <= last && i <= lines.size(); ++i) {
    std::istringstream words(lines[i - 1]);
    std::vector<double> row;
    for (double x; words >> x;) row.push_back(x);
    if (row.empty()) continue;
    c.ys.push_back(row[0]);
    if (row.size() == 2) c.xs.push_back(row[1]);
    c.predictors.emplace_back(row.begin() + 1, row.end());
  }
  return c;
}

// Correct significant digits of x against the certified c (the log relative error).
double digits(double x, double c) {
  if (x == c) return 15;
  if (c == 0) return std::min(15.0, -std::log10(std::fabs(x)));
  return std::min(15.0, -std::log10(std::fabs(x - c) / std::fabs(c)));
}

// LINEST with statistics over columns x, x², …, x^degree (or the given predictors).
Value fit(const Certified& c, std::size_t degree) {
  const std::size_t n = c.ys.size();
  std::vector<Value> ys, xs;
  std::size_t k = degree;
  for (std::size_t i = 0; i < n; ++i) {
    ys.push_back(num(c.ys[i]));
    if (degree == 0) {
      k = c.predictors[i].size();
      for (double x : c.predictors[i]) xs.push_back(num(x));
    } else {
      for (std::size_t p = 1; p <= degree; ++p) xs.push_back(num(std::pow(c.xs[i], static_cast<double>(p))));
    }
  }
  return eval("LINEST", {range(n, 1, std::move(ys)), range(n, k, std::move(xs)), b(true), b(true)});
}

struct Accuracy {
  double coefficients = 15, deviations = 15, residual_sd = 15, r_squared = 15;
};

Accuracy check_set(const std::string& name, std::size_t degree) {
  const Certified c = read_set(name);
  const Value v = fit(c, degree);
  Accuracy acc;
  EXPECT_TRUE(v.is_array()) << name << ": " << show(v);
  if (!v.is_array()) return Accuracy{0, 0, 0, 0};
  const Array& a = v.as_array();
  const std::size_t k = c.estimates.size();
  EXPECT_EQ(a.cols(), k) << name;
  if (a.cols() != k) return Accuracy{0, 0, 0, 0};
  // LINEST lists the coefficients from the last variable down to the constant.
  for (std::size_t j = 0; j < k; ++j) {
    const Value& est = a.at(0, k - 1 - j);
    const Value& dev = a.at(1, k - 1 - j);
    EXPECT_TRUE(est.is_number() && dev.is_number()) << name << " B" << j;
    if (!est.is_number() || !dev.is_number()) return Accuracy{0, 0, 0, 0};
    acc.coefficients = std::min(acc.coefficients, digits(est.as_number(), c.estimates[j]));
    // A certified deviation of 0 (an exact fit) is met by anything below 1e-9 of its estimate.
    acc.deviations = std::min(acc.deviations, c.deviations[j] == 0
                                                  ? std::min(15.0, -std::log10(std::fabs(dev.as_number()) /
                                                                               std::fabs(c.estimates[j]) + 1e-15))
                                                  : digits(dev.as_number(), c.deviations[j]));
  }
  acc.r_squared = digits(a.at(2, 0).as_number(), c.r_squared);
  acc.residual_sd = c.residual_sd == 0 ? 15 : digits(a.at(2, 1).as_number(), c.residual_sd);
  return acc;
}

struct NistCase {
  const char* name;
  std::size_t degree;  // 0: the file's own predictors
};

TEST(RegressionNist, LinestReproducesTheCertifiedValues) {
  const NistCase sets[] = {
      {"Norris", 1},   {"Pontius", 2},  {"Filip", 10},    {"Wampler1", 5}, {"Wampler2", 5},
      {"Wampler3", 5}, {"Wampler4", 5}, {"Wampler5", 5},  {"Longley", 0},
  };
  double worst = 15;
  for (const NistCase& s : sets) {
    const Accuracy acc = check_set(s.name, s.degree);
    std::printf("%-9s coefficients %4.1f  deviations %4.1f  residual sd %4.1f  R² %4.1f digits\n", s.name,
                acc.coefficients, acc.deviations, acc.residual_sd, acc.r_squared);
    EXPECT_GE(acc.coefficients, 7) << s.name;
    EXPECT_GE(acc.deviations, 6) << s.name;
    EXPECT_GE(acc.r_squared, 7) << s.name;
    worst = std::min(worst, acc.coefficients);
  }
  std::printf("worst coefficient: %.1f significant digits\n", worst);
}

// Without a constant the fit runs on the raw data; the no-intercept sets certify B1 alone.
TEST(RegressionNist, NoInterceptSets) {
  for (const char* name : {"NoInt1", "NoInt2"}) {
    const auto path = std::filesystem::path(QV_SOURCE_DIR) / "tests/functions/data/nist-strd" / (std::string(name) + ".dat");
    if (!std::filesystem::exists(path)) continue;
    const Certified c = read_set(name);
    std::vector<Value> ys, xs;
    for (std::size_t i = 0; i < c.ys.size(); ++i) {
      ys.push_back(num(c.ys[i]));
      xs.push_back(num(c.xs[i]));
    }
    const std::size_t n = c.ys.size();
    const Value v = eval("LINEST", {range(n, 1, std::move(ys)), range(n, 1, std::move(xs)), b(false), b(true)});
    ASSERT_TRUE(v.is_array()) << name;
    EXPECT_GE(digits(v.as_array().at(0, 0).as_number(), c.estimates[0]), 10) << name;
    EXPECT_EQ(show(v.as_array().at(0, 1)), "0") << name;
    EXPECT_GE(digits(v.as_array().at(1, 0).as_number(), c.deviations[0]), 9) << name;
  }
}

}  // namespace
}  // namespace quorvane::testing_fn

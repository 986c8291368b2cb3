// Page-setup operations and the JSON form of print settings.
#include "model/features/print_settings.h"

#include <tuple>

#include "core/value_json.h"
#include "model/features/feature_json.h"

namespace quorvane {
namespace {

// Indexed by Orientation's values: 0 Portrait, 1 Landscape.
constexpr std::string_view orientation_names[] = {"Portrait", "Landscape"};

// Exactly six numbers, each range-checked to 32 bits.
struct ReadMargins {
  // Stores each number in out as it goes, so a failure part way leaves the earlier elements
  // already replaced.
  JsonStatus operator()(JsonReader& r, std::array<float, 6>& out) const {
    constexpr std::string_view expected = "an array of length 6";
    if (auto st = r.begin_array(expected); !st) return st;
    for (std::size_t i = 0; i < out.size(); ++i) {
      auto more = r.next_element();
      // Two answers in one: the outer result tells whether reading worked, the inner bool whether
      // another element follows.
      if (!more) return Err{std::move(more).error()};
      // The array ended early. With five numbers this is reached at i = 5, and 5 is reported as
      // the length found.
      if (!*more) return Err{r.invalid_length(i, expected)};
      if (auto st = feature_json::read_f32(r, out[i]); !st) return st;
    }
    // Six numbers are in; whatever follows them is left for end_array to meet.
    return r.end_array();
  }
};

// The print areas as the value form holds them: the first, and the others when there are any.
struct AreasForm {
  std::optional<RangeRef> first;
  std::vector<RangeRef> more;
  AreasForm() = default;
  // Areas A, B, C become first = A and more = {B, C}; a single area leaves more empty. The early
  // return keeps front() from being called on an empty list.
  explicit AreasForm(const std::vector<RangeRef>& all) {
    if (all.empty()) return;
    first = all.front();
    more.assign(all.begin() + 1, all.end());
  }
  std::vector<RangeRef> all() const {
    std::vector<RangeRef> out;
    // Without a first area the others are dropped, so a null "print_area" reads as no print area
    // even beside "more_print_areas".
    if (!first) return out;
    out.push_back(*first);
    out.insert(out.end(), more.begin(), more.end());
    return out;
  }
};

// The tuple refers to both arguments, so areas must outlive its use. print_areas itself is not
// listed: it passes through areas, which callers fill before writing and unpack after reading. The
// kept and absent members are not listed either and stay out of the JSON form.
auto fields(PrintSettings& p, AreasForm& areas) {
  return std::tuple{json::required("orientation", p.orientation),
                    json::required("paper", p.paper),
                    json::required("margins", p.margins, ReadMargins{}),
                    json::optional("print_area", areas.first),
                    json::optional("title_rows", p.title_rows),
                    json::optional("title_cols", p.title_cols),
                    json::required("scale", p.scale),
                    json::optional("fit_to", p.fit_to),
                    json::required("gridlines", p.gridlines),
                    json::required("headings", p.headings),
                    json::required("center_h", p.center_h),
                    json::required("center_v", p.center_v),
                    json::required("header", p.header),
                    json::required("footer", p.footer),
                    json::required("row_breaks", p.row_breaks),
                    json::required("col_breaks", p.col_breaks),
                    json::defaulted("different_first", p.different_first),
                    json::defaulted("different_odd_even", p.different_odd_even),
                    json::defaulted("first_header", p.first_header),
                    json::defaulted("first_footer", p.first_footer),
                    json::defaulted("even_header", p.even_header),
                    json::defaulted("even_footer", p.even_footer),
                    json::defaulted("hf_scale_with_doc", p.hf_scale_with_doc),
                    json::defaulted("hf_align_with_margins", p.hf_align_with_margins),
                    json::defaulted("more_print_areas", areas.more, feature_json::OmitEmpty<>{})};
}

}  // namespace

std::span<const std::string_view> json_variant_names(Orientation) { return orientation_names; }

// Only emptiness is tested, so a text holding nothing but a code such as "&L" counts as set.
bool PrintSettings::has_header_footer() const {
  return !header.empty() || !footer.empty() || !first_header.empty() || !first_footer.empty() ||
         !even_header.empty() || !even_footer.empty();
}

bool PrintSettings::has_picture_code() const {
  // Each '&' is taken together with the character after it, and the search resumes behind the
  // pair. In "&&G" the pair is "&&", the search goes on at 'G' and finds nothing; in "&L&G" the
  // second pair matches. The size check covers a text ending in a lone '&'.
  for (const std::string* t : {&header, &footer, &first_header, &first_footer, &even_header, &even_footer})
    for (std::size_t at = t->find('&'); at != std::string::npos; at = t->find('&', at + 2))
      if (at + 1 < t->size() && (*t)[at + 1] == 'G') return true;
  return false;
}

JsonStatus read_json(JsonReader& r, PrintSettings& out) {
  AreasForm areas;
  auto st = feature_json::read_whole(r, "PrintSettings", out, [&](PrintSettings& p) { return fields(p, areas); });
  // Joined only after a successful read; on failure print_areas is not assigned here.
  if (st) out.print_areas = areas.all();
  return st;
}

void write_json(JsonWriter& w, const PrintSettings& p) {
  // A named local, because fields takes it by mutable reference, which a temporary cannot bind to.
  AreasForm areas(p.print_areas);
  feature_json::write_fields(w, fields(feature_json::table_of(p), areas));
}

Json to_json(const PrintSettings& p) {
  AreasForm areas(p.print_areas);
  return feature_json::value_fields(fields(feature_json::table_of(p), areas));
}

}  // namespace quorvane

// Text sections and General sections.
#include "numfmt/render/text.h"

#include <algorithm>
#include <string>

#include "numfmt/decimal.h"

namespace quorvane {

// Builds the output of text sections and of sections around General by walking the tokens once and
// appending each one's text to an Out. A fill adds no text and only records the current end. Text
// is only ever appended, so that recorded byte position stays right.
Out render_text(const Section& section, std::string_view text) {
  Out o;
  for (const FmtTok& t : section.tokens) {
    // General in the text section stands for the text, as "@" does.
    if (t.is<FmtTok::At>() || t.is<FmtTok::General>())
      o.text += text;
    else if (const auto* fill = t.get<FmtTok::Fill>())
      o.mark_fill(fill->ch);
    else if (const auto* lit = t.get<FmtTok::Lit>())
      o.text += lit->text;
    else
      o.text += t.literal_text();
  }
  return o;
}

Out render_general(const Section& section, double x, std::uint32_t width, bool text_reader) {
  Out o;
  for (const FmtTok& t : section.tokens) {
    if (t.is<FmtTok::General>()) {
      const bool fits = text_reader ? append_text_general(o.text, x, width) : append_general_fit(o.text, x, width);
      // A width of 0 still gives one "#", and widths above 11 stop at eleven: width 5 gives
      // "#####", width 20 gives "###########".
      if (!fits) o.text.append(width == 0 ? 1 : std::min<std::uint32_t>(width, 11), '#');
    } else if (const auto* fill = t.get<FmtTok::Fill>()) {
      o.mark_fill(fill->ch);
    } else if (const auto* lit = t.get<FmtTok::Lit>()) {
      o.text += lit->text;
    } else {
      o.text += t.literal_text();
    }
  }
  return o;
}

}  // namespace quorvane

// Assembling the PDF file: object numbering, object bodies, the cross-reference table and the
// trailer. The layout is fixed byte for byte, so equal documents give equal files.
#include "pdf/document.h"

#include <algorithm>
#include <cmath>

#include "pdf/encode.h"

namespace quorvane::pdf {
namespace {

constexpr float letter_width = 612.0f;
constexpr float letter_height = 792.0f;

constexpr std::string_view base_fonts[render::font_count] = {
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
};

float page_side(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 3.0f, 14'400.0f) : fallback; }

class Out {
 public:
  void text(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  void raw(std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  std::vector<std::uint8_t> bytes;
};

std::string image_dict(const ImageData& img, std::string_view space, std::size_t length, std::string_view smask) {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(img.width) + " /Height " +
         std::to_string(img.height) + " /ColorSpace /" + std::string(space) + " /BitsPerComponent 8" +
         std::string(smask) + " /Filter /RunLengthDecode /Length " + std::to_string(length) + " >>\nstream\n";
}

}  // namespace

Page& PdfDoc::add_page(float width, float height) {
  return pages_.emplace_back(page_side(width, letter_width), page_side(height, letter_height));
}

std::vector<std::uint8_t> PdfDoc::finish() && {
  if (pages_.empty()) add_page(letter_width, letter_height);
  for (Page& p : pages_)
    for (; p.depth > 0; --p.depth) p.content += "Q\n";

  // Numbers: 1 catalog, 2 page tree, 3 information, then the faces in use, then per page its
  // images (each followed by its soft mask), its content stream and the page itself.
  std::size_t next = 4;
  std::array<std::size_t, render::font_count> font_obj{};
  for (std::size_t f = 0; f < render::font_count; ++f) {
    const bool used = std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.fonts_used[f]; });
    if (used) font_obj[f] = next++;
  }
  std::string fonts;
  for (std::size_t f = 0; f < render::font_count; ++f)
    if (font_obj[f]) fonts += "/F" + std::to_string(f + 1) + " " + std::to_string(font_obj[f]) + " 0 R ";

  struct Body {
    std::size_t number;
    std::string head;                // the text before any binary data
    std::vector<std::uint8_t> data;  // stream data, written after head
    std::string tail;
  };
  std::vector<Body> bodies;
  const auto add = [&](std::size_t number, std::string head, std::vector<std::uint8_t> data = {},
                       std::string tail = {}) {
    bodies.push_back(Body{number, std::move(head), std::move(data), std::move(tail)});
  };
  for (std::size_t f = 0; f < render::font_count; ++f) {
    if (font_obj[f]) {
      add(font_obj[f], "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(base_fonts[f]) +
                           " /Encoding /WinAnsiEncoding >>");
    }
  }
  std::string kids;
  for (Page& p : pages_) {
    std::string xobjects;
    for (std::size_t k = 0; k < p.images.size(); ++k) {
      const ImageData& img = p.images[k];
      const std::size_t image_no = next++;
      std::string smask;
      std::vector<std::uint8_t> mask;
      if (img.alpha) {
        const std::size_t mask_no = next++;
        smask = " /SMask " + std::to_string(mask_no) + " 0 R";
        mask = run_length(*img.alpha);
        const std::size_t mask_len = mask.size();
        add(mask_no, image_dict(img, "DeviceGray", mask_len, ""), std::move(mask), "\nendstream");
      }
      auto data = run_length(img.rgb);
      const std::size_t len = data.size();
      add(image_no, image_dict(img, "DeviceRGB", len, smask), std::move(data), "\nendstream");
      xobjects += "/Im" + std::to_string(k + 1) + " " + std::to_string(image_no) + " 0 R ";
    }
    const std::size_t content_no = next++;
    const std::size_t page_no = next++;
    add(content_no, "<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n",
        std::vector<std::uint8_t>(p.content.begin(), p.content.end()), "endstream");
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + n(p.width) + " " + n(p.height) +
                       "] /Resources << /ProcSet [/PDF /Text /ImageB /ImageC] /Font << " + fonts + ">>";
    if (!xobjects.empty()) page += " /XObject << " + xobjects + ">>";
    page += " >> /Contents " + std::to_string(content_no) + " 0 R >>";
    add(page_no, std::move(page));
    if (!kids.empty()) kids += ' ';
    kids += std::to_string(page_no) + " 0 R";
    // The page's drawing is in its body now; keep peak memory near one copy of it.
    std::string().swap(p.content);
  }
  const std::size_t size = next;
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
  std::string info_text = "<< /Producer " + pdf_string("Quorvane PDF") + " /Creator " +
                          pdf_string(info.creator.empty() ? std::string_view("Quorvane") : info.creator);
  if (!info.title.empty()) info_text += " /Title " + pdf_string(info.title);
  if (!info.author.empty()) info_text += " /Author " + pdf_string(info.author);
  add(3, info_text + " >>");
  std::sort(bodies.begin(), bodies.end(), [](const Body& a, const Body& b) { return a.number < b.number; });

  Out out;
  std::size_t total = 64 + size * 20;
  for (const Body& b : bodies) total += b.head.size() + b.data.size() + b.tail.size() + 32;
  out.bytes.reserve(total);
  out.text("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  std::vector<std::size_t> offsets(size, 0);
  for (const Body& b : bodies) {
    offsets[b.number] = out.bytes.size();
    out.text(std::to_string(b.number) + " 0 obj\n");
    out.text(b.head);
    out.raw(b.data);
    out.text(b.tail);
    out.text("\nendobj\n");
  }
  const std::size_t xref = out.bytes.size();
  out.text("xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n");
  for (std::size_t i = 1; i < size; ++i) {
    const std::string digits = std::to_string(offsets[i]);
    out.text(std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits + " 00000 n \n");
  }
  out.text("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n");
  return std::move(out.bytes);
}

}  // namespace quorvane::pdf

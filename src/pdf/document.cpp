// Assembling the PDF file: object numbering, object bodies, the cross-reference table and the
// trailer. The layout is fixed byte for byte, so equal documents give equal files.
#include "pdf/document.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// The file as it is written: small texts gathered into one piece, large ones kept as pieces of
// their own.
class Out {
 public:
  void text(std::string_view s) {
    current_.append(s);
    size_ += s.size();
  }
  void take(std::string piece) {
    size_ += piece.size();
    close();
    file_.pieces.push_back(std::move(piece));
  }
  std::uint64_t size() const { return size_; }
  PdfFile file() && {
    close();
    return std::move(file_);
  }

 private:
  void close() {
    if (!current_.empty()) file_.pieces.push_back(std::exchange(current_, std::string()));
  }
  PdfFile file_;
  std::string current_;
  std::uint64_t size_ = 0;
};

std::string image_dict(const ImageData& img, std::string_view space, std::size_t length, std::string_view smask) {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(img.width) + " /Height " +
         std::to_string(img.height) + " /ColorSpace /" + std::string(space) + " /BitsPerComponent 8" +
         std::string(smask) + " /Filter /RunLengthDecode /Length " + std::to_string(length) + " >>\nstream\n";
}

}  // namespace

Page& PdfDoc::add_page(float width, float height) {
  // The page before is most likely drawn: its drawing is held from now on without the room its
  // growth left over (up to as much again), so the pages of a long document are held at their size.
  if (!pages_.empty()) pages_.back().content.shrink_to_fit();
  return pages_.emplace_back(page_side(width, letter_width), page_side(height, letter_height));
}

PdfFile PdfDoc::finish_in_pieces() && {
  if (pages_.empty()) add_page(letter_width, letter_height);
  for (Page& p : pages_)
    for (; p.depth > 0; --p.depth) p.content += "Q\n";

  // Numbers: 1 catalog, 2 page tree, 3 information, then the faces in use, then per page its
  // images (each followed by its soft mask), its content stream and the page itself. Every number
  // is known before the first object is written, so the objects go out in number order at once.
  std::size_t next = 4;
  std::array<std::size_t, render::font_count> font_obj{};
  for (std::size_t f = 0; f < render::font_count; ++f) {
    const bool used = std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.fonts_used[f]; });
    if (used) font_obj[f] = next++;
  }
  const std::size_t first_page_obj = next;
  std::string kids;
  for (const Page& p : pages_) {
    for (const ImageData& img : p.images) next += img.alpha ? 2 : 1;
    next += 2;  // the content stream, then the page
    if (!kids.empty()) kids += ' ';
    kids += std::to_string(next - 1) + " 0 R";
  }
  const std::size_t size = next;
  std::string fonts;
  for (std::size_t f = 0; f < render::font_count; ++f)
    if (font_obj[f]) fonts += "/F" + std::to_string(f + 1) + " " + std::to_string(font_obj[f]) + " 0 R ";

  Out out;
  std::vector<std::uint64_t> offsets(size, 0);
  const auto object = [&](std::size_t number, std::string_view body) {
    offsets[number] = out.size();
    out.text(std::to_string(number) + " 0 obj\n");
    out.text(body);
    out.text("\nendobj\n");
  };
  out.text("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
  std::string info_text = "<< /Producer " + pdf_string("Quorvane PDF") + " /Creator " +
                          pdf_string(info.creator.empty() ? std::string_view("Quorvane") : info.creator);
  if (!info.title.empty()) info_text += " /Title " + pdf_string(info.title);
  if (!info.author.empty()) info_text += " /Author " + pdf_string(info.author);
  object(3, info_text + " >>");
  for (std::size_t f = 0; f < render::font_count; ++f)
    if (font_obj[f])
      object(font_obj[f],
             "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(base_fonts[f]) + " /Encoding /WinAnsiEncoding >>");

  next = first_page_obj;
  for (Page& p : pages_) {
    std::string xobjects;
    for (std::size_t k = 0; k < p.images.size(); ++k) {
      ImageData& img = p.images[k];
      const std::size_t image_no = next++;
      const std::size_t mask_no = img.alpha ? next++ : 0;
      const std::string smask = img.alpha ? " /SMask " + std::to_string(mask_no) + " 0 R" : std::string();
      offsets[image_no] = out.size();
      out.text(std::to_string(image_no) + " 0 obj\n" + image_dict(img, "DeviceRGB", img.rgb.size(), smask));
      // The encoded pixels become a piece of the file as they are: never copied.
      out.take(std::move(img.rgb));
      out.text("\nendstream\nendobj\n");
      if (img.alpha) {
        offsets[mask_no] = out.size();
        out.text(std::to_string(mask_no) + " 0 obj\n" + image_dict(img, "DeviceGray", img.alpha->size(), ""));
        out.take(std::move(*img.alpha));
        out.text("\nendstream\nendobj\n");
      }
      xobjects += "/Im" + std::to_string(k + 1) + " " + std::to_string(image_no) + " 0 R ";
    }
    std::vector<ImageData>().swap(p.images);
    const std::size_t content_no = next++;
    const std::size_t page_no = next++;
    offsets[content_no] = out.size();
    out.text(std::to_string(content_no) + " 0 obj\n<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n");
    // The page's drawing becomes a piece of the file as it is: never copied.
    out.take(std::move(p.content));
    out.text("endstream\nendobj\n");
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + n(p.width) + " " + n(p.height) +
                       "] /Resources << /ProcSet [/PDF /Text /ImageB /ImageC] /Font << " + fonts + ">>";
    if (!xobjects.empty()) page += " /XObject << " + xobjects + ">>";
    page += " >> /Contents " + std::to_string(content_no) + " 0 R >>";
    object(page_no, page);
  }

  const std::uint64_t xref = out.size();
  out.text("xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n");
  for (std::size_t i = 1; i < size; ++i) {
    const std::string digits = std::to_string(offsets[i]);
    out.text(std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits + " 00000 n \n");
  }
  out.text("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n");
  return std::move(out).file();
}

std::vector<std::uint8_t> PdfDoc::finish() && { return std::move(*this).finish_in_pieces().joined(); }

std::uint64_t PdfFile::size() const {
  std::uint64_t n = 0;
  for (const std::string& p : pieces) n += p.size();
  return n;
}

std::vector<std::uint8_t> PdfFile::joined() const {
  std::vector<std::uint8_t> out;
  out.reserve(size());
  for (const std::string& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace quorvane::pdf

// PNG through libpng and JPEG through libjpeg-turbo, each behind one setjmp. The functions that
// call into the decoders hold only plain C data, so an error's longjmp never skips a destructor;
// every allocation is counted against the caller's budget.
#include "engine/image/decode.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <zlib.h>

namespace quorvane::image {
namespace {

// Recognises image formats by their leading bytes and, for PNG and JPEG data held in memory, reads
// the size, test-decodes the whole file or produces 8-bit RGBA shrunk to fit a box. The sniffed
// format picks the decoder, and a format without one here ends in failure. An error inside a
// library jumps back to the setjmp of the function driving it, which frees the library's state and
// returns false. For pixels, that function starts a Shrinker owned by its caller once the size is
// known and hands it rows from top to bottom; the caller then finishes it and takes the result.
bool starts(std::string_view b, std::string_view sig, std::size_t at = 0) {
  return b.size() >= at + sig.size() && b.substr(at, sig.size()) == sig;
}

// An ancillary chunk (text, profile) larger than this is refused outright, whatever the budget.
constexpr png_alloc_size_t png_chunk_cap = 16u << 20;
// PNG's own bound on a side, for reading sizes when the caller sets none of its own.
constexpr std::uint32_t png_side_cap = 0x7fffffff;
// Progressive JPEGs may repeat scans without end; real files use a few dozen.
constexpr int jpeg_scan_cap = 1000;

// --- PNG ---

struct Budget {
  std::uint64_t limit = 0;
  // Stays at or below limit: budget_malloc adds a block's size after checking it, and budget_free
  // takes the same size off again.
  std::uint64_t used = 0;
};

// Each block carries its size in front, so that frees give the budget back.
constexpr std::size_t block_head = alignof(std::max_align_t);

// Allocation callback for libpng. A null return reports the refusal, and png_malloc turns it into
// a png_error and so into the jump.
png_voidp budget_malloc(png_structp png, png_alloc_size_t size) {
  auto* budget = static_cast<Budget*>(png_get_mem_ptr(png));
  // Comparing size with limit first keeps limit - size from wrapping. With limit 100 and used 60,
  // a request for 50 is refused because 60 > 50, while one for 40 just fits.
  if (budget && (size > budget->limit || budget->used > budget->limit - size)) return nullptr;
  if (size > SIZE_MAX - block_head) return nullptr;
  auto* base = static_cast<unsigned char*>(std::malloc(size + block_head));
  if (!base) return nullptr;
  // The size goes in by memcpy at the block's start. The caller gets the address block_head bytes
  // further on, which keeps malloc's alignment because block_head is the strictest fundamental
  // alignment.
  std::memcpy(base, &size, sizeof size);
  if (budget) budget->used += size;
  return base + block_head;
}

// libpng passes no length when it frees, so the size is read back from the front of the block. The
// pointer must therefore come from budget_malloc, and it is the base, not ptr, that goes to free.
void budget_free(png_structp png, png_voidp ptr) {
  if (!ptr) return;
  unsigned char* base = static_cast<unsigned char*>(ptr) - block_head;
  png_alloc_size_t size = 0;
  std::memcpy(&size, base, sizeof size);
  if (auto* budget = static_cast<Budget*>(png_get_mem_ptr(png))) budget->used -= size;
  std::free(base);
}

struct PngJob {
  const unsigned char* data = nullptr;
  std::size_t left = 0;
  // Kept in the job and not in a local of png_run: a local changed after setjmp has an
  // indeterminate value once longjmp returns there, and the row could not be freed reliably.
  png_bytep row = nullptr;
  Budget budget;
};

// A libpng error handler must not return. The message is dropped, since callers learn just that
// decoding failed.
void png_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_on_warning(png_structp, png_const_charp) {}

// libpng expects exactly n bytes or an error, so a short remainder raises one instead of copying
// what is left.
void png_read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (n > job->left) png_error(png, "truncated");
  std::memcpy(out, job->data, n);
  job->data += n;
  job->left -= n;
}

// Reads the header and, when full is set, decodes all rows into one reused buffer purely to see
// whether an error occurs. The size is written to out before the rows are read, so out may be
// filled in even when the result is false.
bool png_run(PngJob* job, std::uint32_t max_side, bool full, Size* out) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_on_error, png_on_warning,
                                             &job->budget, budget_malloc, budget_free);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Errors from here on land in this branch with a nonzero value. The row is freed before the read
  // struct, because png_free needs the struct to reach the budget.
  if (setjmp(png_jmpbuf(png))) {
    if (job->row) png_free(png, job->row);
    job->row = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, job, png_read_bytes);
  // Has to precede png_read_info, where libpng checks the header's width and height against these
  // limits.
  png_set_user_limits(png, max_side, max_side);
  png_set_chunk_malloc_max(png, png_chunk_cap);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  if (full) {
    // Gives 7 passes for an interlaced file and 1 otherwise. It has to come before
    // png_read_update_info, which settles the row size used for the buffer below.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    job->row = static_cast<png_bytep>(png_malloc(png, png_get_rowbytes(png, info)));
    for (int pass = 0; pass < passes; ++pass)
      for (std::uint32_t y = 0; y < out->height; ++y) png_read_row(png, job->row, nullptr);
    // Reads the chunks after the pixel data up to the end marker, so a file cut off behind its
    // last row fails too.
    png_read_end(png, info);
    png_free(png, job->row);
    job->row = nullptr;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Big-endian 32-bit number at `at`; the caller makes sure four bytes are there. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended. Bytes 00 00 01 02 give 258.
std::uint32_t be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The IHDR chunk that must follow the signature, with its checksum.
bool png_ihdr(std::string_view b, Size& out) {
  // 33 bytes are the 8 of the signature, 4 of length, 4 of type, 13 of data and 4 of checksum.
  // This check comes first because be32 and the fixed offsets below rely on it.
  if (b.size() < 33 || be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return false;
  const auto* chunk = reinterpret_cast<const Bytef*>(b.data() + 12);
  // The checksum covers type and data, 4 + 13 = 17 bytes from offset 12, and is stored right
  // behind them at 29.
  if (crc32(0, chunk, 17) != be32(b, 29)) return false;
  out.width = be32(b, 16);
  out.height = be32(b, 20);
  return out.width >= 1 && out.height >= 1 && out.width <= png_side_cap && out.height <= png_side_cap;
}

bool run_png(std::string_view bytes, Limits limits, bool full, Size& out) {
  PngJob job;
  job.data = reinterpret_cast<const unsigned char*>(bytes.data());
  job.left = bytes.size();
  job.budget.limit = limits.memory;
  // A max_side of 0 means that the caller sets no bound, but libpng would take 0 literally, so
  // PNG's own maximum stands in.
  const std::uint32_t side = limits.max_side ? limits.max_side : png_side_cap;
  return png_run(&job, side, full, &out);
}

// --- JPEG ---

struct JpegJob {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  // Set by jpeg_on_message during decoding and tested by the row loops and for the final result.
  bool truncated;
};

// libjpeg hands its callbacks just the common struct. Its err pointer was set to the err member of
// a JpegJob, so stepping back by that member's offset finds the job.
JpegJob* job_of(j_common_ptr c) {
  return reinterpret_cast<JpegJob*>(reinterpret_cast<unsigned char*>(c->err) - offsetof(JpegJob, err));
}

void jpeg_on_error(j_common_ptr c) { std::longjmp(job_of(c)->jump, 1); }
// Replaces the default handler, which prints to stderr.
void jpeg_on_output(j_common_ptr) {}
// Warnings come with a negative level and trace messages with zero or more. Warnings other than
// the early end of data are ignored, so such files still decode.
void jpeg_on_message(j_common_ptr c, int level) {
  // Data that ends early is filled in with grey by the decoder: that is a damaged file.
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) job_of(c)->truncated = true;
}
// libjpeg calls this while it works, also inside jpeg_start_decompress, where a progressive file's
// scans are read. That is why the scan limit is checked here and not in the row loop.
void jpeg_on_progress(j_common_ptr c) {
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > jpeg_scan_cap)
    std::longjmp(job_of(c)->jump, 1);
}

bool jpeg_run(JpegJob* job, const unsigned char* data, unsigned long size, Limits limits, bool full, Size* out) {
  // The error handlers and the jump target have to be in place before jpeg_create_decompress,
  // which can itself raise an error. It clears the rest of the struct but keeps err, so the memory
  // limit and progress hook are set after it.
  job->info.err = jpeg_std_error(&job->err);
  job->err.error_exit = jpeg_on_error;
  job->err.output_message = jpeg_on_output;
  job->err.emit_message = jpeg_on_message;
  if (setjmp(job->jump)) {
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  jpeg_create_decompress(&job->info);
  job->info.mem->max_memory_to_use = static_cast<long>(limits.memory);
  job->progress.progress_monitor = jpeg_on_progress;
  job->info.progress = &job->progress;
  jpeg_mem_src(&job->info, data, size);
  const bool header = jpeg_read_header(&job->info, TRUE) == JPEG_HEADER_OK;
  out->width = job->info.image_width;
  out->height = job->info.image_height;
  // Unlike libpng, libjpeg is given no side limit, so the size is compared here, before
  // jpeg_start_decompress allocates its working buffers.
  const bool fits = limits.max_side == 0 || (out->width <= limits.max_side && out->height <= limits.max_side);
  if (!header || !fits || out->width == 0 || out->height == 0) {
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  if (full) {
    jpeg_start_decompress(&job->info);
    const JDIMENSION stride = job->info.output_width * static_cast<JDIMENSION>(job->info.output_components);
    // The row comes from the decoder's image pool, so jpeg_destroy_decompress frees it on the
    // normal path and after a jump alike.
    JSAMPARRAY row = (*job->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job->info), JPOOL_IMAGE, stride, 1);
    while (job->info.output_scanline < job->info.output_height && !job->truncated)
      jpeg_read_scanlines(&job->info, row, 1);
    // Finishing with rows still unread is an error in libjpeg, so it is skipped after truncation.
    // Finishing may also read on to the end marker and set truncated itself, hence the test after
    // it.
    if (!job->truncated) jpeg_finish_decompress(&job->info);
  }
  jpeg_destroy_decompress(&job->info);
  return !job->truncated;
}

bool run_jpeg(std::string_view bytes, Limits limits, bool full, Size& out) {
  // The empty braces zero the whole job, so truncated starts out false.
  JpegJob job{};
  return jpeg_run(&job, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                  limits, full, &out);
}

bool run(std::string_view bytes, Limits limits, bool full, Size& out) {
  const auto format = sniff(bytes);
  if (format == Format::Png) return run_png(bytes, limits, full, out);
  if (format == Format::Jpeg) return run_jpeg(bytes, limits, full, out);
  return false;
}

// --- Pixels ---

// Averages the rows of a source picture into a smaller (or equal) one, one output row at a time.
// Every call is noexcept: the decoders call in from frames that a longjmp may leave.
class Shrinker {
 public:
  // False when the buffers do not fit in `budget` bytes or cannot be had.
  bool start(std::uint32_t sw, std::uint32_t sh, Size out, std::uint64_t budget) noexcept {
    sw_ = sw;
    sh_ = sh;
    ow_ = out.width;
    oh_ = out.height;
    if (sw_ == 0 || sh_ == 0 || ow_ == 0 || oh_ == 0 || ow_ > sw_ || oh_ > sh_) return false;
    // Bytes for the output pixels, then per output column four 64-bit sums and one 32-bit count,
    // then one 32-bit column index per source column.
    const std::uint64_t need = std::uint64_t{ow_} * oh_ * 4 + std::uint64_t{ow_} * (4 * 8 + 4) + std::uint64_t{sw_} * 4;
    if (need > budget) return false;
    try {
      pixels.rgba.assign(std::size_t{ow_} * oh_ * 4, 0);
      sums_.assign(std::size_t{ow_} * 4, 0);
      counts_.assign(ow_, 0);
      col_.resize(sw_);
    } catch (const std::bad_alloc&) {
      return false;
    }
    // With 5 source and 2 output columns the indices are 0, 0, 0, 1, 1. As the output is no wider
    // than the source, each output column gets at least one source column. The 64-bit product
    // avoids overflow.
    for (std::uint32_t x = 0; x < sw_; ++x) col_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * ow_ / sw_);
    pixels.width = ow_;
    pixels.height = oh_;
    return true;
  }

  // Adds the next source row to the running sums. Rows must come in order from the top; ones
  // beyond the source height are ignored.
  void row(const unsigned char* rgba) noexcept {
    if (y_ >= sh_) return;
    const auto ty = static_cast<std::uint32_t>(std::uint64_t{y_} * oh_ / sh_);
    // A new output row begins, so the sums held for the previous one are written out first. With 5
    // source rows and 2 output rows, source row 3 is the first to map to 1 and triggers this.
    if (ty != ty_) flush();
    ty_ = ty;
    for (std::uint32_t x = 0; x < sw_; ++x) {
      std::uint64_t* sum = &sums_[std::size_t{col_[x]} * 4];
      for (int k = 0; k < 4; ++k) sum[k] += rgba[std::size_t{x} * 4 + k];
      ++counts_[col_[x]];
    }
    ++y_;
  }

  // True when every source row came.
  bool finish() noexcept {
    // The last output row has no successor to push it out.
    flush();
    return y_ == sh_;
  }

  Pixels pixels;

 private:
  // Writes the averages of the collected rows to output row ty_ and clears the sums and counts for
  // the next one. Without the clearing, rows would bleed into each other.
  void flush() noexcept {
    unsigned char* out = pixels.rgba.data() + std::size_t{ty_} * ow_ * 4;
    for (std::uint32_t x = 0; x < ow_; ++x) {
      const std::uint32_t n = counts_[x];
      if (n == 0) continue;
      for (int k = 0; k < 4; ++k) {
        std::uint64_t& sum = sums_[std::size_t{x} * 4 + k];
        // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 =
        // 3.
        out[std::size_t{x} * 4 + k] = static_cast<unsigned char>((sum + n / 2) / n);
        sum = 0;
      }
      counts_[x] = 0;
    }
  }

  std::uint32_t sw_ = 0, sh_ = 0, ow_ = 0, oh_ = 0;
  std::uint32_t y_ = 0, ty_ = 0;
  std::vector<std::uint64_t> sums_;
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint32_t> col_;  // output column of each source column
};

struct PngPixels {
  PngJob io;
  // Lives in the job, like the row, so that the error branch can free it after a jump.
  png_bytep frame = nullptr;  // the whole picture, for interlaced files only
  Shrinker* sink = nullptr;
  std::uint32_t max_side = 0;
  std::uint32_t fit_width = 0, fit_height = 0;
  Size source;
};

// Decodes a PNG into the job's sink. True means libpng reached the end of the file without an
// error; the caller still has to finish the sink.
bool png_pixels(PngPixels* job) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_on_error, png_on_warning,
                                             &job->io.budget, budget_malloc, budget_free);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    if (job->io.row) png_free(png, job->io.row);
    if (job->frame) png_free(png, job->frame);
    job->io.row = nullptr;
    job->frame = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &job->io, png_read_bytes);
  png_set_user_limits(png, job->max_side, job->max_side);
  png_set_chunk_malloc_max(png, png_chunk_cap);
  png_read_info(png, info);
  const std::uint32_t w = png_get_image_width(png, info);
  const std::uint32_t h = png_get_image_height(png, info);
  job->source = Size{w, h};
  // Every colour type and depth becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte after the colour just where the image has none; transparency that
  // png_set_expand turned into alpha is kept.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_size_t stride = png_get_rowbytes(png, info);
  const Budget& b = job->io.budget;
  // The sink reads four bytes per pixel, so any other row size is refused. It may use what libpng
  // has left of the budget at this point. png_error leads to the branch above, which does the
  // cleanup.
  if (stride != png_size_t{w} * 4 ||
      !job->sink->start(w, h, fit_within(Size{w, h}, job->fit_width, job->fit_height), b.limit - b.used))
    png_error(png, "no room");
  if (passes == 1) {
    job->io.row = static_cast<png_bytep>(png_malloc(png, stride));
    for (std::uint32_t y = 0; y < h; ++y) {
      png_read_row(png, job->io.row, nullptr);
      job->sink->row(job->io.row);
    }
  } else {
    // Keeps stride * h from wrapping around to a small allocation that the rows would overrun.
    if (stride > static_cast<png_size_t>(-1) / h) png_error(png, "too large");
    // Each pass fills in just some of the pixels, so no row is complete until the last pass. The
    // frame keeps the earlier passes' pixels, and the sink gets its rows afterwards.
    job->frame = static_cast<png_bytep>(png_malloc(png, stride * h));
    for (int pass = 0; pass < passes; ++pass)
      for (std::uint32_t y = 0; y < h; ++y) png_read_row(png, job->frame + stride * y, nullptr);
    for (std::uint32_t y = 0; y < h; ++y) job->sink->row(job->frame + stride * y);
  }
  png_read_end(png, info);
  if (job->io.row) png_free(png, job->io.row);
  if (job->frame) png_free(png, job->frame);
  job->io.row = nullptr;
  job->frame = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Files with an Adobe marker store CMYK inverted, as nearly all CMYK JPEGs do.
void cmyk_to_rgba(unsigned char* row, std::uint32_t width, bool inverted) {
  // Works in place, since CMYK and RGBA both take four bytes per pixel. After the optional
  // inversion each value is the light left over: 200 with a black value of 128 gives 200 * 128 /
  // 255 = 100.
  for (std::uint32_t x = 0; x < width; ++x) {
    unsigned char* p = row + std::size_t{x} * 4;
    const unsigned k = inverted ? p[3] : 255u - p[3];
    for (int i = 0; i < 3; ++i) {
      const unsigned c = inverted ? p[i] : 255u - p[i];
      p[i] = static_cast<unsigned char>(c * k / 255);
    }
    p[3] = 255;
  }
}

bool jpeg_pixels(JpegJob* job, const unsigned char* data, unsigned long size, Limits limits, std::uint32_t fit_width,
                 std::uint32_t fit_height, Shrinker* sink, Size* source) {
  job->info.err = jpeg_std_error(&job->err);
  job->err.error_exit = jpeg_on_error;
  job->err.output_message = jpeg_on_output;
  job->err.emit_message = jpeg_on_message;
  if (setjmp(job->jump)) {
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  jpeg_create_decompress(&job->info);
  job->info.mem->max_memory_to_use = static_cast<long>(limits.memory);
  job->progress.progress_monitor = jpeg_on_progress;
  job->info.progress = &job->progress;
  jpeg_mem_src(&job->info, data, size);
  const bool header = jpeg_read_header(&job->info, TRUE) == JPEG_HEADER_OK;
  const std::uint32_t w = job->info.image_width, h = job->info.image_height;
  *source = Size{w, h};
  const bool fits = limits.max_side == 0 || (w <= limits.max_side && h <= limits.max_side);
  if (!header || !fits || w == 0 || h == 0) {
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  const Size target = fit_within(Size{w, h}, fit_width, fit_height);
  // The decoder's own scaling first, as far as it keeps at least the target size.
  unsigned denom = 1;
  // Takes the strongest reduction that is still large enough, rounding up as the decoder does. For
  // 4000x3000 and a target of 600x450, 8 gives 500x375 and is too small, while 4 gives 1000x750
  // and is taken; the sink does the rest.
  for (unsigned d : {8u, 4u, 2u}) {
    if ((w + d - 1) / d >= target.width && (h + d - 1) / d >= target.height) {
      denom = d;
      break;
    }
  }
  job->info.scale_num = 1;
  job->info.scale_denom = denom;
  const bool cmyk = job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK;
  // libjpeg converts YCCK to CMYK but neither of them to RGB, so those files come out as CMYK and
  // cmyk_to_rgba finishes the job. Both choices have four components, which the sink needs.
  job->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&job->info);
  const std::uint32_t ow = job->info.output_width, oh = job->info.output_height;
  // The fit is computed again from the decoder's real output size, which keeps the result no
  // larger than the rows the sink receives, as start() demands.
  if (job->info.output_components != 4 || !sink->start(ow, oh, fit_within(Size{ow, oh}, target.width, target.height),
                                                       limits.memory)) {
    jpeg_destroy_decompress(&job->info);
    return false;
  }
  JSAMPARRAY row = (*job->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job->info), JPOOL_IMAGE, ow * 4, 1);
  while (job->info.output_scanline < oh && !job->truncated) {
    jpeg_read_scanlines(&job->info, row, 1);
    if (cmyk) cmyk_to_rgba(row[0], ow, job->info.saw_Adobe_marker);
    sink->row(row[0]);
  }
  if (!job->truncated) jpeg_finish_decompress(&job->info);
  jpeg_destroy_decompress(&job->info);
  return !job->truncated;
}

}  // namespace

// Names the format from its signature alone; the rest of the data may still be damaged. The sv
// literals matter for signatures with a zero byte, which a plain C string would cut short.
std::optional<Format> sniff(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts(b, "\x89PNG\r\n\x1a\n"sv)) return Format::Png;
  if (starts(b, "\xFF\xD8\xFF"sv)) return Format::Jpeg;
  if (starts(b, "GIF89a"sv) || starts(b, "GIF87a"sv)) return Format::Gif;
  // The four bytes between the two marks hold the RIFF length, so they are skipped.
  if (starts(b, "RIFF"sv) && starts(b, "WEBP"sv, 8)) return Format::WebP;
  if (starts(b, "MM\0*"sv) || starts(b, "II*\0"sv)) return Format::Tiff;
  if (starts(b, "DDS "sv)) return Format::Dds;
  if (starts(b, "BM"sv)) return Format::Bmp;
  if (starts(b, "\0\0\1\0"sv)) return Format::Ico;
  if (starts(b, "#?RADIANCE"sv)) return Format::Hdr;
  if (starts(b, "ftypavif"sv, 4)) return Format::Avif;
  if (starts(b, "\x76\x2F\x31\x01"sv)) return Format::OpenExr;
  if (starts(b, "qoif"sv)) return Format::Qoi;
  if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return Format::Pnm;
  if (starts(b, "farbfeld"sv)) return Format::Farbfeld;
  return std::nullopt;
}

// For PNG, just the signature and the first chunk are examined, so damage further on goes
// unnoticed and the memory limit plays no part. JPEG goes through the decoder as far as its
// header.
std::optional<Size> read_size(std::string_view bytes, Limits limits) {
  Size out;
  if (sniff(bytes) == Format::Png) {
    // The size is all of the first chunk: libpng would read on to the pixel data first.
    if (!png_ihdr(bytes, out)) return std::nullopt;
    const bool fits = limits.max_side == 0 || (out.width <= limits.max_side && out.height <= limits.max_side);
    if (!fits) return std::nullopt;
    return out;
  }
  if (!run(bytes, limits, false, out)) return std::nullopt;
  return out;
}

bool decodes(std::string_view bytes, Limits limits) {
  Size out;
  return run(bytes, limits, true, out);
}

}  // namespace quorvane::image

namespace quorvane::image {

// Scales down to fit the box with the proportions kept, and never enlarges. A bound of 0 counts as
// 1, which also keeps the clamp's range valid.
Size fit_within(Size size, std::uint32_t max_width, std::uint32_t max_height) {
  max_width = max_width ? max_width : 1;
  max_height = max_height ? max_height : 1;
  if (size.width <= max_width && size.height <= max_height) return size;
  // The tighter side decides. For 4000x10 in a 100x100 box k is 0.025: the width becomes 100, and
  // the height of 0.25 is floored to 0 and raised to 1.
  const double k = std::min(static_cast<double>(max_width) / size.width, static_cast<double>(max_height) / size.height);
  const auto side = [&](std::uint32_t v, std::uint32_t most) {
    const double scaled = std::floor(static_cast<double>(v) * k);
    return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, static_cast<double>(most)));
  };
  return Size{side(size.width, max_width), side(size.height, max_height)};
}

std::optional<Pixels> decode_rgba(std::string_view bytes, Limits limits, std::uint32_t max_width,
                                  std::uint32_t max_height) {
  // The sink owns vectors, so it lives in this frame, which no longjmp skips; the decoding
  // functions see just a pointer to it.
  Shrinker sink;
  Size source;
  bool ok = false;
  const auto format = sniff(bytes);
  if (format == Format::Png) {
    PngPixels job;
    job.io.data = reinterpret_cast<const unsigned char*>(bytes.data());
    job.io.left = bytes.size();
    job.io.budget.limit = limits.memory;
    job.sink = &sink;
    job.max_side = limits.max_side ? limits.max_side : png_side_cap;
    job.fit_width = max_width;
    job.fit_height = max_height;
    ok = png_pixels(&job);
    source = job.source;
  } else if (format == Format::Jpeg) {
    JpegJob job{};
    ok = jpeg_pixels(&job, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()), limits, max_width, max_height, &sink, &source);
  }
  // ok has to be tested first: a sink that was never started has seen 0 of 0 rows and would call
  // itself finished.
  if (!ok || !sink.finish()) return std::nullopt;
  // The size the file states, before the decoder's scaling and the shrinking; width and height in
  // the result are those of the pixels.
  sink.pixels.source = source;
  return std::move(sink.pixels);
}

}  // namespace quorvane::image

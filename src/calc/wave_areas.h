// WaveAreas: a wave's reads of areas, with the arrays it shares within the wave and caches from
// one wave to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "calc/host.h"
#include "calc/sizes.h"
#include "calc/wave_scratch.h"
#include "calc/cell_key.h"

namespace quorvane::calc {

class WaveHost;

class WaveAreas {
 public:
  // Cells held by shared arrays at most, which bounds the memory they keep.
  static constexpr std::uint64_t max_shared_cells = 4'000'000;

  // `host` owns these reads and outlives them; `scratch`, when given, keeps cached areas.
  WaveAreas(WaveHost& host, WaveScratch* scratch) : host_(host), scratch_(scratch) {}
  WaveAreas(const WaveAreas&) = delete;
  WaveAreas& operator=(const WaveAreas&) = delete;

  // Host::area for the host's wave.
  AreaView area(std::size_t sheet, const RangeRef& range, AreaNeed need);

 private:
  // The area's values as the wave reads them, row by row, built anew: stored values, due cells
  // computed on demand, spilled values and blocks in progress laid over them.
  std::vector<Value> range_values(std::size_t sheet, const RangeRef& area);
  // range_values as one array value, not shared.
  Value built_array(std::size_t sheet, const RangeRef& area);
  // The area as one array value, shared within the wave (below).
  Value range_array(std::size_t sheet, const RangeRef& area);
  // The same for a searched area, which may be kept from its first read.
  Value searched_range_array(std::size_t sheet, const RangeRef& area);
  // The shared array of an area of plain values, asked for twice (below); null otherwise.
  std::shared_ptr<const Array> plain_area(std::size_t sheet, const RangeRef& area);
  // The area in place, its formulas computed first; nothing when a spill of the wave on the
  // sheet or a block in progress over the area would read otherwise than the store.
  AreaView walked(std::size_t sheet, const RangeRef& area);

  // One shared area per area the wave read whole: an array built once and handed to every later
  // read of the area in the wave, whatever it needs, unless a circle was met while building it
  // (a cell in progress read as #CIRC!), the spills changed since, or the wave iterates. An
  // array read shares from the second read (the first for a searched area kept from its first
  // read), so the many distinct areas of a running total cost no copies kept; a plain ask is
  // answered from the second ask, by an array of plain values only.
  struct AreaKey {
    std::size_t sheet;
    RangeRef area;
    friend bool operator==(const AreaKey&, const AreaKey&) = default;
  };
  struct AreaKeyHash {
    std::size_t operator()(const AreaKey& k) const {
      FxHasher h;
      h.feed(k.sheet);
      h.feed(std::uint64_t(k.area.start.row) << 32 | k.area.start.col);
      h.feed(std::uint64_t(k.area.end.row) << 32 | k.area.end.col);
      return static_cast<std::size_t>(h.state);
    }
  };
  struct SharedArea {
    std::uint32_t reads = 0;        // array reads
    std::uint32_t plain_asks = 0;
    bool plain_answered = false;    // a plain ask was answered for these spills: by `array` when `plain`
    bool plain = false;             // `array` holds plain values only
    std::uint64_t spills_version = 0;
    std::shared_ptr<const Array> array;
  };
  // The area's shared entry, its array dropped when the spills changed since it was built.
  SharedArea& shared(std::size_t sheet, const RangeRef& area);
  // The area's entry in shared_areas_, made when missing. The few areas read lately are found
  // without hashing: a column of formulas reads the same lookup tables at every cell.
  SharedArea& entry(std::size_t sheet, const RangeRef& area) {
    const AreaKey key{sheet, area};
    Recent& r = recent_[(sheet + area.start.row + area.start.col * 3 + area.end.row * 5 + area.end.col * 7) &
                        (recent_.size() - 1)];
    if (!r.entry || !(r.key == key)) r = Recent{key, &shared_areas_[key]};
    return *r.entry;
  }
  // A searched area this large is cached from its first read, while the shared arrays hold fewer
  // cells than the second bound: its index then serves the second call, and a range that a
  // summary searches once per key is not copied twice.
  static constexpr std::uint64_t min_searched_cached_cells = large_wave_cells;
  static constexpr std::uint64_t max_searched_cached_cells = 1'000'000;

  // The area's array as range_values would read it, cached in the scratch room from wave to wave,
  // when no spill or block in progress reaches it and it holds plain values only, or (with
  // `formulas`) a column whose due cells the wave lists; null otherwise.
  std::shared_ptr<const Array> cached_array(std::size_t sheet, const RangeRef& area, bool formulas);
  // The cached areas this wave read. Their bands' stamps are taken when the reads end, after the
  // wave's values went into the store: only then does the store hold what the arrays hold.
  struct CachedReads {
    struct Read {
      std::size_t sheet;
      RangeRef area;
      const Array* array;
      std::vector<CellRef> computed;  // its due cells, whose values the store must now hold
    };
    const Workbook* wb = nullptr;
    WaveScratch* scratch = nullptr;
    std::vector<Read> reads;
    CachedReads() = default;
    CachedReads(const CachedReads&) = delete;
    CachedReads& operator=(const CachedReads&) = delete;
    ~CachedReads();
  };

  WaveHost& host_;
  WaveScratch* scratch_;
  CachedReads cached_reads_;
  bool keep_first_read_ = false;  // set for the one range_array call searched_range_array makes
  // Entries never leave shared_areas_, and its nodes stay put, so the pointers stay good.
  struct Recent {
    AreaKey key{};
    SharedArea* entry = nullptr;
  };
  std::unordered_map<AreaKey, SharedArea, AreaKeyHash> shared_areas_;
  std::array<Recent, 8> recent_{};
  std::uint64_t shared_cells_ = 0;  // held by shared_areas_, at most max_shared_cells
};

}  // namespace quorvane::calc

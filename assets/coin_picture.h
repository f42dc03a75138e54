// The three pictures that a coin box can show: the two faces of the coin
// and the blank that stands for a coin not shown, with the name each one's
// files carry.
#pragma once

#include <string_view>

namespace morvesta {

enum class CoinPicture { Heads, Tails, Blank };

inline constexpr CoinPicture kCoinPictures[] = {CoinPicture::Heads, CoinPicture::Tails,
                                                CoinPicture::Blank};

// "heads", "tails" or "blank": heads.bmp, heads@2x.bmp and so on.
constexpr std::string_view FileStem(CoinPicture picture) {
  switch (picture) {
    case CoinPicture::Heads: return "heads";
    case CoinPicture::Tails: return "tails";
    case CoinPicture::Blank: return "blank";
  }
  return "";
}

}  // namespace morvesta

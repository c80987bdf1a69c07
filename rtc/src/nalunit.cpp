#include "nalunit.hpp"

namespace rtc {

NalUnitStartSequenceMatch NalUnit::StartSequenceMatchSucc(NalUnitStartSequenceMatch match, byte _byte,
                                                          Separator separator) {
	bool acceptsLong = separator != Separator::ShortStartSequence;
	bool acceptsShort = separator != Separator::LongStartSequence;
	switch (uint8_t(_byte)) {
	case 0x00:
		switch (match) {
		case NUSM_firstZero:
			return NUSM_secondZero;
		case NUSM_secondZero:
		case NUSM_thirdZero:
			// Zeros beyond the third belong to the unit before (trailing_zero_8bits).
			return acceptsLong ? NUSM_thirdZero : NUSM_secondZero;
		default:
			return NUSM_firstZero;
		}
	case 0x01:
		if (match == NUSM_thirdZero)
			return acceptsLong ? NUSM_longMatch : NUSM_shortMatch;
		if (match == NUSM_secondZero && acceptsShort)
			return NUSM_shortMatch;
		return NUSM_noMatch;
	default:
		return NUSM_noMatch;
	}
}

} // namespace rtc

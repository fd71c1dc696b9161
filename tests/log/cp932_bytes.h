#pragma once

// CP932 bytes of the log's non-ASCII texts, written out so the expected files do not depend on
// the converter under test. Each is its own literal: a hex escape would swallow a following digit.
#define VX_IDEO_SPACE "\x81\x40"
#define VX_MU "\x83\xCA"
#define VX_WAVE_DASH "\x81\x60"
#define VX_FACTOR_KEY "GM\x8A\xC7\x8A\xB7\x8E\x5A\x8C\x57\x90\x94"        // GM管換算係数
#define VX_TARGET_KEY "\x92\xE8\x8A\x6D\x93\x78\xB6\xB3\xDD\xC4\x92\x6C"  // 定確度ｶｳﾝﾄ値
#define VX_DEVICE_KEY "\x93\xFC\x97\xCD\x83\x66\x83\x6F\x83\x43\x83\x58\x81\x46"  // 入力デバイス：
#define VX_FIXED_WORD "\x92\xE8\x8A\x6D\x93\x78"                                  // 定確度
#define VX_UNTIL_TOTAL_COUNT \
    "\x82\xDC\x82\xC5\x82\xCC\x81\x40\x91\x8D\x83\x4A\x83\x45\x83\x93\x83\x67\x90\x94"  // までの　総カウント数
#define VX_TOTAL_TIME "\x91\x8D\x8E\x9E\x8A\xD4"                                        // 総時間
#define VX_HYPHENS43 "-------------------------------------------"

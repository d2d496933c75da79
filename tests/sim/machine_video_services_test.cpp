// The video BIOS's border, string and font services, one call each: what the screen, the
// VGA's registers, the BIOS data area and the returned registers show afterwards.
#include <functional>

#include "firmware/bios_font.h"
#include "machine_rig.h"

namespace pcsim::test {
namespace {

// A program that calls int 10h once with the given registers (ES its own segment, the
// case's bytes at offset 300h) and keeps AX, BX, CX, DX, BP, ES from 400h on. Page 0
// shows the BIOS's "pcsim BIOS" line at the top.
constexpr uint16_t kCaseData = 0x300;
// Offsets of the words the program stores after int 10h. They must match the addresses encoded in
// CallVideoBios's store instructions, so moving one means changing both. The last slot ends at
// 40Bh, inside the 410h bytes the program occupies.
constexpr uint16_t kAx = 0x400, kBx = 0x402, kCx = 0x404, kDx = 0x406, kBp = 0x408, kEs = 0x40A;

// Assembles the program by hand: five register loads, the interrupt, six stores and the exit, 44
// bytes in all, well below the data at 300h. Data may take up to 100h bytes; a longer case would
// run into the result slots at 400h, and anything past 410h would be cut off by the last resize.
std::vector<uint8_t> CallVideoBios(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t bp,
                                   const std::vector<uint8_t>& data) {
  // Splits a word low byte first, as the CPU reads an immediate: 0B00h becomes 00h, 0Bh.
  auto word = [](uint16_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
  // A string or font argument is passed in ES:BP, so ES has to be the program's own segment for BP
  // = kCaseData to reach the case's bytes.
  std::vector<uint8_t> code = {0x0E, 0x07};  // push cs; pop es
  // The opcodes are mov ax, bx, cx, dx and bp with a 16-bit immediate. Loading one leaves the
  // others alone, so their order is free.
  for (auto [opcode, value] :
       {std::pair{0xB8, ax}, {0xBB, bx}, {0xB9, cx}, {0xBA, dx}, {0xBD, bp}}) {
    code.push_back(uint8_t(opcode));
    for (uint8_t b : word(value)) code.push_back(b);
  }
  // The stores come straight after the interrupt, and mov changes none of the registers still to
  // be saved, so each slot holds what the service returned. The int 20h then ends the program,
  // which the test waits for.
  const std::vector<uint8_t> call = {0xCD, 0x10,              // int 10h
                                     0xA3, 0x00, 0x04,        // mov [400h], ax
                                     0x89, 0x1E, 0x02, 0x04,  // mov [402h], bx
                                     0x89, 0x0E, 0x04, 0x04,  // mov [404h], cx
                                     0x89, 0x16, 0x06, 0x04,  // mov [406h], dx
                                     0x89, 0x2E, 0x08, 0x04,  // mov [408h], bp
                                     0x8C, 0x06, 0x0A, 0x04,  // mov [40Ah], es
                                     0xCD, 0x20};             // int 20h
  code.insert(code.end(), call.begin(), call.end());
  // Pads with NOPs up to 300h so that the data's index in the vector equals the offset passed in
  // BP. The padding is not executed, since int 20h comes before it.
  code.resize(kCaseData, 0x90);
  code.insert(code.end(), data.begin(), data.end());
  // Fills the rest with zeros, the result slots included, so a slot reads 0 until the program
  // stores into it.
  code.resize(0x410, 0);
  return code;
}

// A page 0 text cell with the attribute in the high byte and the character in the low one. Row 2,
// column 5 is cell 165, so it is read at B8000h + 14Ah. Row and column are not checked against the
// 80x25 screen.
uint16_t Cell(const ProgramRig& rig, int row, int column) {
  return rig.m->ReadWord(0xB8000 + uint32_t(row * 80 + column) * 2);
}
// The BIOS data area keeps one cursor word per page from 450h on, row in the high byte and column
// in the low one: 0207h is row 2, column 7. Page 1's word is at 452h and page 2's at 454h.
uint16_t CursorOfPage0(const ProgramRig& rig) { return rig.m->ReadWord(0x450); }

// One row of the table: the registers going in, the bytes for offset 300h, and the checks to make
// afterwards. Known says whether the machine should count the call as served, that is, leave its
// list of unknown services empty. Name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct VideoCase {
  const char* Name;
  uint16_t Ax, Bx, Cx, Dx, Bp;
  std::vector<uint8_t> Data;
  bool Known;
  std::function<void(const ProgramRig&)> Check;
};

class VideoService : public ::testing::TestWithParam<VideoCase> {};

// Runs one case from a fresh machine, so no case sees the video state another one left behind.
TEST_P(VideoService, DoesWhatTheBiosDocuments) {
  const VideoCase& c = GetParam();
  ProgramRig rig(CallVideoBios(c.Ax, c.Bx, c.Cx, c.Dx, c.Bp, c.Data));
  // The program must have ended within three frames. If it has not, the result slots may not be
  // written yet, so the test stops here and shows why the machine stopped instead of running the
  // case's checks.
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  // Compares in both directions: a served call must leave no entry, and a case with Known false
  // must leave at least one.
  EXPECT_EQ(rig.m->Record().UnknownServices().empty(), c.Known);
  c.Check(rig);
}

// Loaded into registers that a refused call must leave alone. Being nonzero, it can't be confused
// with a slot that was never stored.
const uint16_t kUnchangedPattern = 0x5A5A;

// The five numbers in each case are AX, BX, CX, DX and BP in that order. AH picks the service and
// AL its subfunction, so 1301h is service 13h with AL = 1; BX 012Fh means BH = 1 and BL = 2Fh.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoService,
    ::testing::Values(
        VideoCase{"BorderColourWithIntensity",
                  0x0B00,
                  0x0009,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    EXPECT_EQ(rig.m->Video().Attribute(0x11), 0x11);  // bit 3 to bit 4
                    // The byte starts as 30h, as the unserved case below shows. BL = 09h replaces
                    // the low bits, clearing bit 4, while bit 5 stays set: 20h + 09h = 29h.
                    EXPECT_EQ(rig.m->ReadByte(0x466), 0x29);          // colour select copy: BL
                  }},
        VideoCase{"BorderColourPlain",
                  0x0B00,
                  0x0004,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) { EXPECT_EQ(rig.m->Video().Attribute(0x11), 0x04); }},
        VideoCase{"CgaPaletteIsKeptAndTheTextModeStays",
                  0x0B00,
                  0x0100,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // BH = 1 with BL = 0 clears bit 5 of the initial 30h and leaves bit 4.
                    EXPECT_EQ(rig.m->ReadByte(0x466), 0x10);  // bit 5: palette 0
                    // A CGA palette would put other colours in attribute registers 1 to 3. In text
                    // mode they must keep mapping to themselves, and the border must stay black.
                    for (int i = 1; i <= 3; ++i) EXPECT_EQ(rig.m->Video().Attribute(i), i);
                    EXPECT_EQ(rig.m->Video().Attribute(0x11), 0x00);
                  }},
        VideoCase{"ColourSelectPastThePaletteIsNotServed",
                  0x0B00,
                  0x0201,
                  0,
                  0,
                  0,
                  {},
                  false,
                  [](const ProgramRig& rig) {
                    // BH = 2 is neither border nor palette, so the initial colour select byte and
                    // the border are both untouched.
                    EXPECT_EQ(rig.m->ReadByte(0x466), 0x30);
                    EXPECT_EQ(rig.m->Video().Attribute(0x11), 0x00);
                  }},
        VideoCase{"CharactersAtAnotherPagesCursorGoToThatPage",
                  0x0951,
                  0x012F,
                  3,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // Page 1 begins 1000h bytes after page 0. BH = 1 selects it, and its cursor is
                    // still at the top left, so the three copies of 'Q' start at B9000h.
                    for (int c = 0; c < 3; ++c)
                      EXPECT_EQ(rig.m->ReadWord(0xB9000 + c * 2), 0x2F00 | 'Q') << c;
                    // The fourth cell is still a blank in the default attribute, which shows that
                    // the count in CX was kept to.
                    EXPECT_EQ(rig.m->ReadWord(0xB9006), 0x0720);
                    EXPECT_EQ(Cell(rig, 0, 0) & 0xFF, 'p') << "page 0 kept";
                  }},
        VideoCase{"StringInOneAttributeMovesTheCursor",
                  0x1301,
                  0x001E,
                  2,
                  0x0205,
                  kCaseData,
                  {'H', 'i'},
                  true,
                  [](const ProgramRig& rig) {
                    // DX = 0205h is row 2, column 5, and BL = 1Eh colours both characters.
                    EXPECT_EQ(Cell(rig, 2, 5), 0x1E00 | 'H');
                    EXPECT_EQ(Cell(rig, 2, 6), 0x1E00 | 'i');
                    // AL = 1 leaves the cursor behind the string: column 5 plus two characters is
                    // column 7.
                    EXPECT_EQ(CursorOfPage0(rig), 0x0207);
                  }},
        VideoCase{"StringOfPairsWrapsAndTheCursorStays",
                  0x1302,
                  0x0000,
                  3,
                  0x034E,
                  kCaseData,
                  {'A', 0x4F, 'B', 0x2F, 'C', 0x1F},
                  true,
                  [](const ProgramRig& rig) {
                    // With AL = 2 each character brings its own attribute, and CX counts
                    // characters, not bytes: 3 for six bytes. Starting at column 78, the third one
                    // passes the right edge and lands at the start of row 4.
                    EXPECT_EQ(Cell(rig, 3, 78), 0x4F00 | 'A');
                    EXPECT_EQ(Cell(rig, 3, 79), 0x2F00 | 'B');
                    EXPECT_EQ(Cell(rig, 4, 0), 0x1F00 | 'C');
                    // The cursor is where the DOS prompt left it: below "C:\>TEST".
                    EXPECT_EQ(CursorOfPage0(rig), 0x0500);
                  }},
        VideoCase{"StringControlCharactersActAsTeletype",
                  0x1301,
                  0x0070,
                  4,
                  0x060A,
                  kCaseData,
                  {'a', '\r', '\n', 'b'},
                  true,
                  [](const ProgramRig& rig) {
                    // CX = 4 counts the CR and the LF too. After 'a' at row 6, column 10, the CR
                    // returns to column 0 and the LF goes down to row 7, where 'b' is written and
                    // the cursor ends at column 1.
                    EXPECT_EQ(Cell(rig, 6, 10), 0x7000 | 'a');
                    EXPECT_EQ(Cell(rig, 6, 11), 0x0720);  // the CR wrote nothing
                    EXPECT_EQ(Cell(rig, 7, 0), 0x7000 | 'b');
                    EXPECT_EQ(CursorOfPage0(rig), 0x0701);
                  }},
        VideoCase{"StringOnAnotherPageMovesThatPagesCursorAlone",
                  0x1301,
                  0x0107,
                  2,
                  0x0305,
                  kCaseData,
                  {'H', 'i'},
                  true,
                  [](const ProgramRig& rig) {
                    // Row 3, column 5 is cell 245, so 'H' is at B9000h + 1EAh.
                    EXPECT_EQ(rig.m->ReadWord(0xB9000 + (3 * 80 + 5) * 2), 0x0700 | 'H');
                    EXPECT_EQ(rig.m->ReadWord(0xB9000 + (3 * 80 + 6) * 2), 0x0700 | 'i');
                    // Page 1's own cursor word moves from column 5 to 7.
                    EXPECT_EQ(rig.m->ReadWord(0x452), 0x0307);
                    // The same cell of page 0 must not have received the character.
                    EXPECT_NE(Cell(rig, 3, 5) & 0xFF, 'H');
                    // The cursor shown is still page 0's.
                    const uint16_t shown =
                        uint16_t(rig.m->Video().Crtc(0x0E) << 8 | rig.m->Video().Crtc(0x0F));
                    const uint16_t page0 = CursorOfPage0(rig);
                    // The CRTC holds the cursor as a cell number, while the BIOS data area holds
                    // row and column. A cursor at 0500h, for example, is cell 5 * 80 = 400.
                    EXPECT_EQ(shown, (page0 >> 8) * 80 + (page0 & 0xFF));
                  }},
        VideoCase{"StringAtTheBottomOfAnotherPageScrollsThatPageAlone",
                  0x1300,
                  0x021E,
                  2,
                  0x184F,
                  kCaseData,
                  {'A', 'B'},
                  true,
                  [](const ProgramRig& rig) {
                    // DX = 184Fh is the last cell of page 2, row 24, column 79. Writing 'A' there
                    // makes the page scroll, which carries 'A' up to row 23 and leaves row 24 free
                    // for 'B'.
                    EXPECT_EQ(rig.m->ReadWord(0xBA000 + (23 * 80 + 79) * 2), 0x1E00 | 'A');
                    EXPECT_EQ(rig.m->ReadWord(0xBA000 + (24 * 80) * 2), 0x1E00 | 'B');
                    // With AL = 0 the string must not move page 2's cursor, even though writing it
                    // scrolled the page.
                    EXPECT_EQ(rig.m->ReadWord(0x454), 0x0000) << "the cursor went back";
                    EXPECT_EQ(Cell(rig, 0, 0) & 0xFF, 'p') << "page 0 did not scroll";
                  }},
        VideoCase{"RomFontIntoBlockOne",
                  0x1104,
                  0x0001,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // In the font plane each glyph has a 32-byte slot whatever its height, while
                    // the BIOS table is packed at 16 bytes per glyph. Block 1 starts at 4000h, so
                    // 'A' (65) goes from table offset 1040 to plane offset 4820h.
                    const uint8_t* plane = rig.m->Video().FontPlane();
                    for (int k = 0; k < 16; ++k)
                      ASSERT_EQ(plane[0x4000 + 'A' * 32 + k], BiosFont8x16['A' * 16 + k]) << k;
                    // The 110xh calls load the glyphs and nothing more, so the page size stays
                    // 1000h. The 111xh calls below also recompute it.
                    EXPECT_EQ(rig.m->ReadWord(0x44C), 0x1000) << "no recalculation";
                  }},
        VideoCase{"RomFontWithTheModeRecalculated",
                  0x1114,
                  0x0000,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // 25 rows of 160 bytes plus 256 make 10A0h. This differs from the mode set's
                    // 1000h, so it shows that the recalculation ran even though the font's height
                    // did not change.
                    EXPECT_EQ(rig.m->ReadWord(0x44C), 25 * 160 + 256);
                    EXPECT_EQ(rig.m->ReadWord(0x460), 0x0D0E);
                    // The byte at 484h holds the number of rows less one, so 25 rows read as 24.
                    EXPECT_EQ(rig.m->ReadByte(0x484), 24);
                    // The low five bits hold the character height less one.
                    EXPECT_EQ(rig.m->Video().Crtc(0x09) & 0x1F, 15);
                  }},
        VideoCase{"GraphicsFontFromTheCaller25Rows",
                  0x1121,
                  0x0002,
                  14,
                  0,
                  kCaseData,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // The vector of int 43h lies at 10Ch, offset first and segment second. It must
                    // be exactly the ES:BP that the program passed.
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4), kCaseData);
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4 + 2), rig.Word(kEs));
                    // The height comes from CX, as a caller's font brings no size of its own. BL =
                    // 2 stands for 25 rows.
                    EXPECT_EQ(rig.m->ReadWord(0x485), 14);
                    EXPECT_EQ(rig.m->ReadByte(0x484), 24);
                  }},
        VideoCase{"GraphicsFontRowsFromDl",
                  0x1121,
                  0x0000,
                  8,
                  30,
                  kCaseData,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // BL = 0 takes the row count from DL, so 30 is stored as 29. CX = 8 gives the
                    // height.
                    EXPECT_EQ(rig.m->ReadWord(0x485), 8);
                    EXPECT_EQ(rig.m->ReadByte(0x484), 29);
                  }},
        VideoCase{"GraphicsFontRom8x14For25Rows",
                  0x1122,
                  0x0002,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // The 8x14 font is in the ROM at F000:4000. CX is 0 in this case, so the
                    // height of 14 checked below has to come from the font chosen.
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4), 0x4000);
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4 + 2), 0xF000);
                    EXPECT_EQ(rig.m->ReadWord(0x485), 14);
                    EXPECT_EQ(rig.m->ReadByte(0x484), 24);
                    // Reads one glyph row at the linear address F4000h, to show that the pointer
                    // leads to the font's bytes and not just to the expected number.
                    EXPECT_EQ(rig.m->ReadByte(0xF4000 + 'A' * 14 + 5), BiosFont8x14['A' * 14 + 5]);
                  }},
        VideoCase{"GraphicsFontRom8x16RowsFromDl",
                  0x1124,
                  0x0000,
                  0,
                  30,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4), 0x2000);
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4 + 2), 0xF000);
                    EXPECT_EQ(rig.m->ReadWord(0x485), 16);
                    // DL = 30 gives the row count here too, as BL is 0.
                    EXPECT_EQ(rig.m->ReadByte(0x484), 29);
                  }},
        VideoCase{"GraphicsFontRom8x16For43Rows",
                  0x1124,
                  0x0003,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) { EXPECT_EQ(rig.m->ReadByte(0x484), 42); }},
        VideoCase{"GraphicsFontWithAnUnknownRowCodeChangesNothing",
                  0x1122,
                  0x0004,
                  0,
                  0,
                  0,
                  {},
                  false,
                  [](const ProgramRig& rig) {
                    // These are the values from before the call. Had the service set the font
                    // before looking at BL = 4, the offset would be 4000h and the height 14.
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4), 0x5000);
                    EXPECT_EQ(rig.m->ReadWord(0x485), 16);
                    EXPECT_EQ(rig.m->ReadByte(0x484), 24);
                  }},
        VideoCase{"GraphicsFontRom8x8For25Rows",
                  0x1123,
                  0x0002,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // Int 43h already points at the 8x8 font after a mode set, so the pointer
                    // alone would not show that the call worked. The height does, going from 16 to
                    // 8.
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4), 0x5000);
                    EXPECT_EQ(rig.m->ReadWord(0x43 * 4 + 2), 0xF000);
                    EXPECT_EQ(rig.m->ReadWord(0x485), 8);
                    EXPECT_EQ(rig.m->ReadByte(0x484), 24);
                  }},
        VideoCase{"FontPointerOfInt43IsTheRomFont",
                  0x1130,
                  0x0100,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    EXPECT_EQ(rig.Word(kEs), 0xF000);
                    EXPECT_EQ(rig.Word(kBp), 0x5000);
                    // CX is the height of the characters on screen, 16 in this text mode, and not
                    // that of the 8x8 font the pointer leads to.
                    EXPECT_EQ(rig.Word(kCx), 16);
                    // DL alone carries the rows less one, so DH is masked off.
                    EXPECT_EQ(rig.Word(kDx) & 0xFF, 24);
                  }},
        VideoCase{"FontPointerOf8x16",
                  0x1130,
                  0x0600,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    EXPECT_EQ(rig.Word(kEs), 0xF000);
                    EXPECT_EQ(rig.Word(kBp), 0x2000);
                    // The ROM's bytes there are the font's.
                    EXPECT_EQ(rig.m->ReadByte(0xF2000 + 'A' * 16 + 5), BiosFont8x16['A' * 16 + 5]);
                  }},
        VideoCase{"FontPointerOfInt1FIsThe8x8FontsUpperHalfFromPowerOn",
                  0x1130,
                  0x0000,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    EXPECT_EQ(rig.Word(kEs), 0xF000);
                    // The upper half starts at character 128, and 128 glyphs of 8 bytes are 400h
                    // bytes past the font's start at 5000h.
                    EXPECT_EQ(rig.Word(kBp), 0x5400);
                    // The call reports the vector at 7Ch, which already points there without the
                    // program having set it.
                    EXPECT_EQ(rig.m->ReadWord(0x1F * 4), 0x5400);
                    EXPECT_EQ(rig.m->ReadWord(0x1F * 4 + 2), 0xF000);
                  }},
        VideoCase{"Int1FSetFromEsBp",
                  0x1120,
                  0x0000,
                  0,
                  0,
                  kCaseData,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // The reverse of the case above: ES:BP is stored into the vector instead of
                    // being read from it.
                    EXPECT_EQ(rig.m->ReadWord(0x1F * 4), kCaseData);
                    EXPECT_EQ(rig.m->ReadWord(0x1F * 4 + 2), rig.Word(kEs));
                  }},
        VideoCase{"FontPointerOf8x14",
                  0x1130,
                  0x0200,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // Turns the returned segment and offset into a linear address, so the check
                    // depends on the bytes found there and not on where the ROM places the font.
                    const uint32_t font = uint32_t(rig.Word(kEs)) * 16 + rig.Word(kBp);
                    for (int k = 0; k < 14; ++k)
                      ASSERT_EQ(rig.m->ReadByte(font + 'A' * 14 + k), BiosFont8x14['A' * 14 + k])
                          << k;
                  }},
        VideoCase{"FontPointerOf8x8",
                  0x1130,
                  0x0300,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    const uint32_t font = uint32_t(rig.Word(kEs)) * 16 + rig.Word(kBp);
                    // BH = 3 gives the lower half, so 128 glyphs of 8 bytes are compared.
                    for (int k = 0; k < 128 * 8; ++k)
                      ASSERT_EQ(rig.m->ReadByte(font + k), BiosFont8x8[k]) << k;
                  }},
        VideoCase{"FontPointerOf8x8UpperHalf",
                  0x1130,
                  0x0400,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    const uint32_t font = uint32_t(rig.Word(kEs)) * 16 + rig.Word(kBp);
                    // BH = 4 must point at character 128, whose glyph starts 1024 bytes into the
                    // full table.
                    for (int k = 0; k < 128 * 8; ++k)
                      ASSERT_EQ(rig.m->ReadByte(font + k), BiosFont8x8[128 * 8 + k]) << k;
                  }},
        VideoCase{"NineDotFixUpTableOf8x16EndsAtOnce",
                  0x1130,
                  0x0700,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    const uint32_t table = uint32_t(rig.Word(kEs)) * 16 + rig.Word(kBp);
                    EXPECT_EQ(rig.Word(kEs), 0xF000);
                    // The table lists replacement glyphs, each after its character code, and a
                    // zero code ends it. A zero in the first byte therefore means there are no
                    // replacements.
                    EXPECT_EQ(rig.m->ReadByte(table), 0x00) << "the code that ends the table";
                    EXPECT_EQ(rig.Word(kCx), 16);
                  }},
        VideoCase{"FontPointerPastTheTablesLeavesTheRegisters",
                  0x1130,
                  0x0800,
                  kUnchangedPattern,
                  0,
                  kUnchangedPattern,
                  {},
                  false,
                  [](const ProgramRig& rig) {
                    // CX and BP are outputs of this service, so a call it does not serve must
                    // leave both as the program loaded them.
                    EXPECT_EQ(rig.Word(kCx), kUnchangedPattern);
                    EXPECT_EQ(rig.Word(kBp), kUnchangedPattern);
                  }},
        VideoCase{"DisplayCombinationSetToAPairOfTheTable",
                  0x1A01,
                  0x0108,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // AL = 1Ah tells the caller that the service exists.
                    EXPECT_EQ(rig.Word(kAx) & 0xFF, 0x1A);
                    // The pair in BX is stored as its index in the combination table. The index
                    // was 0Bh before the call, as the refused case below shows, and becomes 0Ch.
                    EXPECT_EQ(rig.m->ReadByte(0x48A), 0x0C);
                  }},
        VideoCase{"DisplayCombinationOutsideTheTableIsRefused",
                  0x1A01,
                  0x0909,
                  0,
                  0,
                  0,
                  {},
                  false,
                  [](const ProgramRig& rig) {
                    // AL keeps the caller's 01h, so a program testing for 1Ah sees the refusal,
                    // and the stored index stays as it was.
                    EXPECT_EQ(rig.Word(kAx), 0x1A01);
                    EXPECT_EQ(rig.m->ReadByte(0x48A), 0x0B);
                  }},
        VideoCase{"Rom8x14FontWithTheModeRecalculated",
                  0x1111,
                  0x0000,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    const uint8_t* plane = rig.m->Video().FontPlane();
                    for (int k = 0; k < 14; ++k)
                      ASSERT_EQ(plane['A' * 32 + k], BiosFont8x14['A' * 14 + k]) << k;
                    EXPECT_EQ(rig.m->Video().Crtc(0x09) & 0x1F, 13);
                    // 400 lines hold 28 whole rows of 14 lines, using 392 of them, so the byte is
                    // 27.
                    EXPECT_EQ(rig.m->ReadByte(0x484), 27);
                    EXPECT_EQ(rig.m->ReadWord(0x485), 14);
                    // The page size follows the new row count: 28 * 160 + 256 is 4736, or 1280h.
                    EXPECT_EQ(rig.m->ReadWord(0x44C), 28 * 160 + 256);
                    EXPECT_EQ(rig.m->ReadWord(0x460), 0x0B0C);
                  }},
        VideoCase{"Rom8x14FontIntoBlockTwoAlone",
                  0x1101,
                  0x0002,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    // Block 2 starts at 8000h in the font plane. The glyphs are 14 lines high, but
                    // the slots are still 32 bytes apart.
                    const uint8_t* plane = rig.m->Video().FontPlane();
                    for (int k = 0; k < 14; ++k)
                      ASSERT_EQ(plane[0x8000 + 'A' * 32 + k], BiosFont8x14['A' * 14 + k]) << k;
                    EXPECT_EQ(plane['A' * 32 + 14], BiosFont8x16['A' * 16 + 14]) << "block 0 kept";
                    // 25 rows remain, since loading a block without recalculation leaves the
                    // screen's layout alone.
                    EXPECT_EQ(rig.m->ReadByte(0x484), 24);
                  }},
        VideoCase{"BlockSpecifierSelectsTheCharacterMaps",
                  0x1103,
                  0x0005,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) { EXPECT_EQ(rig.m->Video().Sequencer(3), 0x05); }},
        VideoCase{"Rom8x8FontWithTheModeRecalculated",
                  0x1112,
                  0x0000,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    const uint8_t* plane = rig.m->Video().FontPlane();
                    // Goes through all 256 characters, so a load that stopped early or used the
                    // wrong spacing would be found.
                    for (int code = 0; code < 256; ++code)
                      for (int k = 0; k < 8; ++k)
                        ASSERT_EQ(plane[code * 32 + k], BiosFont8x8[code * 8 + k]) << code;
                    EXPECT_EQ(rig.m->Video().Crtc(0x09) & 0x1F, 7);
                    // 50 rows of 8 lines end the display at line 399 (18Fh): bit 8 in
                    // the overflow register.
                    EXPECT_EQ(rig.m->Video().Crtc(0x12), 0x8F);
                    // Bit 1 of the overflow register is bit 8 of the display end and bit 6 is its
                    // bit 9. 18Fh needs the first set and the second clear.
                    EXPECT_EQ(rig.m->Video().Crtc(0x07) & 0x42, 0x02);
                    EXPECT_EQ(rig.m->ReadByte(0x484), 49);
                    EXPECT_EQ(rig.m->ReadWord(0x485), 8);
                    // 50 * 160 + 256 is 8256 bytes, about twice the usual page, so the later pages
                    // start further on as well.
                    EXPECT_EQ(rig.m->ReadWord(0x44C), 50 * 160 + 256);
                    EXPECT_EQ(rig.m->ReadWord(0x460), 0x0607);
                    EXPECT_EQ(rig.m->Video().Crtc(0x0A), 0x06);
                    EXPECT_EQ(rig.m->Video().Crtc(0x0B), 0x07);
                  }},
        VideoCase{"Rom8x8FontIntoBlockOneAlone",
                  0x1102,
                  0x0001,
                  0,
                  0,
                  0,
                  {},
                  true,
                  [](const ProgramRig& rig) {
                    const uint8_t* plane = rig.m->Video().FontPlane();
                    for (int k = 0; k < 8; ++k)
                      ASSERT_EQ(plane[0x4000 + 0x9E * 32 + k], BiosFont8x8[0x9E * 8 + k]) << k;
                    // Row 8 lies past the end of an 8-line glyph, and the 16-line 'A' has pixels
                    // there, so this row belongs to the font loaded by the mode set.
                    EXPECT_EQ(plane['A' * 32 + 8], BiosFont8x16['A' * 16 + 8]) << "block 0 kept";
                    EXPECT_EQ(rig.m->Video().Crtc(0x09) & 0x1F, 15);
                    EXPECT_EQ(rig.m->ReadByte(0x484), 24);
                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Sets the program's own font, keeps the offset then in int 43h, and sets mode 3 again. Reading
// the vector needs DS = 0, so the store to 400h carries a CS prefix to reach the program's own
// segment.
TEST(MachineVideoBios, AModeSetPointsInt43BackAtTheRomFont) {
  // push cs; pop es; mov ax,1121h; mov bx,2; mov cx,14; mov bp,300h; int 10h;
  // then mov [400h],es:bp as int 43h holds it, mov ax,3; int 10h; int 20h
  ProgramRig rig(std::vector<uint8_t>{0x0E, 0x07, 0xB8, 0x21, 0x11, 0xBB, 0x02, 0x00, 0xB9,
                                      0x0E, 0x00, 0xBD, 0x00, 0x03, 0xCD, 0x10, 0x31, 0xC0,
                                      0x8E, 0xD8, 0xA1, 0x0C, 0x01, 0x2E, 0xA3, 0x00, 0x04,
                                      0xB8, 0x03, 0x00, 0xCD, 0x10, 0xCD, 0x20});
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  // Shows that the vector really changed in between; without this, the checks below would also
  // pass if the font call had done nothing.
  EXPECT_EQ(rig.Word(0x400), 0x0300) << "int 43h while the program's font was set";
  EXPECT_EQ(rig.m->ReadWord(0x43 * 4), 0x5000) << "int 43h is not the ROM's 8x8 font";
  EXPECT_EQ(rig.m->ReadWord(0x43 * 4 + 2), 0xF000);
  EXPECT_EQ(rig.m->ReadByte(0x484), 24);
  // The height is back to 16 from the 14 set by the font call.
  EXPECT_EQ(rig.m->ReadWord(0x485), 16);
}

}  // namespace
}  // namespace pcsim::test

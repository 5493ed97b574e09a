/*
 * Maps a DICOM group and element pair to a display description and a text flag, using a fixed
 * table sorted by tag. lookupElement handles group 0x4000 as free text first, then binary-searches
 * the table. A tag missing from a group the table lists is "UNKNOWN". For groups the table does
 * not list, a few fallback rules choose "Overlay", "Group Length" or "Comments". isSorted checks
 * at compile time the order the search depends on, so an entry added out of order fails the build.
 */
#include "dicom/dicomdictionary.h"

#include <algorithm>
#include <iterator>

namespace vexa::dicom {

namespace {

// One table row. Its text flag is returned unchanged, and only table rows can make a result's flag
// true: the 0x4000 case and all fallback results return false.
struct Entry {
    quint16 group;
    quint16 element;
    // Always a string literal with static storage, so the pointer in the returned ElementName
    // stays valid for the program's life.
    const char *description;
    bool text;
};

// Sorted by group, then element, for the binary search below.
constexpr Entry kEntries[] = {
    {0x0002, 0x0000, "File Meta Elements Group Len", false},
    {0x0002, 0x0001, "File Meta Info Version", false},
    {0x0002, 0x0002, "Media Storage SOP Class UID", false},
    {0x0002, 0x0003, "Media Storage SOP Inst UID", false},
    {0x0002, 0x0010, "Transfer Syntax UID", false},
    {0x0002, 0x0012, "Implementation Class UID", false},
    {0x0002, 0x0013, "Implementation Version Name", false},
    {0x0002, 0x0016, "Source App Entity Title", false},
    {0x0002, 0x0100, "Private Info Creator UID", false},
    {0x0002, 0x0102, "Private Info", false},
    {0x0008, 0x0000, "Identifying Group Length", false},
    {0x0008, 0x0001, "Length to End", false},
    {0x0008, 0x0005, "Specific Character Set", false},
    {0x0008, 0x0008, "Image Type", true},
    {0x0008, 0x0010, "Recognition Code", false},
    {0x0008, 0x0012, "Instance Creation Date", false},
    {0x0008, 0x0013, "Instance Creation Time", false},
    {0x0008, 0x0014, "Instance Creator UID", false},
    {0x0008, 0x0016, "SOP Class UID", false},
    {0x0008, 0x0018, "SOP Instance UID", false},
    {0x0008, 0x0020, "Study Date", false},
    {0x0008, 0x0021, "Series Date", false},
    {0x0008, 0x0022, "Acquisition Date", false},
    {0x0008, 0x0023, "Image Date", false},
    {0x0008, 0x0030, "Study Time", false},
    {0x0008, 0x0031, "Series Time", false},
    {0x0008, 0x0032, "Acquisition Time", false},
    {0x0008, 0x0033, "Image Time", false},
    {0x0008, 0x0040, "Data Set Type", false},
    {0x0008, 0x0041, "Data Set Subtype", false},
    {0x0008, 0x0050, "Accession Number", false},
    {0x0008, 0x0060, "Modality", true},
    {0x0008, 0x0064, "Conversion Type", true},
    {0x0008, 0x0070, "Manufacturer", false},
    {0x0008, 0x0080, "Institution Name", false},
    {0x0008, 0x0081, "City Name", false},
    {0x0008, 0x0090, "Referring Physician's Name", false},
    {0x0008, 0x1010, "Station Name", false},
    {0x0008, 0x1030, "Study Description", true},
    {0x0008, 0x103E, "Series Description", false},
    {0x0008, 0x1040, "Institutional Dept. Name", false},
    {0x0008, 0x1050, "Performing Physician's Name", false},
    {0x0008, 0x1060, "Name Phys(s) Read Study", false},
    {0x0008, 0x1070, "Operator's Name", true},
    {0x0008, 0x1080, "Admitting Diagnosis Description", false},
    {0x0008, 0x1090, "Manufacturer's Model Name", true},
    {0x0008, 0x1140, "Referenced Image Sequence", false},
    {0x0008, 0x2120, "Stage Name", false},
    {0x0008, 0x2122, "Stage Number", true},
    {0x0008, 0x2124, "Number of Stages", true},
    {0x0008, 0x2128, "View Number", true},
    {0x0008, 0x212A, "Number of Views in stage", true},
    {0x0008, 0x2204, "Transducer Orientation", false},
    {0x0010, 0x0000, "Patient Group Length", false},
    {0x0010, 0x0010, "Patient Name", true},
    {0x0010, 0x0020, "Patient ID", false},
    {0x0010, 0x0030, "Patient Date of Birth", false},
    {0x0010, 0x0040, "Patient Sex", true},
    {0x0010, 0x1010, "Patient Age", false},
    {0x0010, 0x1030, "Patient Weight", false},
    {0x0010, 0x21B0, "Additional Patient History", false},
    {0x0018, 0x0000, "Acquisition Group Length", false},
    {0x0018, 0x0010, "Contrast/Bolus Agent", true},
    {0x0018, 0x0015, "Body Part Examined", false},
    {0x0018, 0x0020, "Scanning Sequence", true},
    {0x0018, 0x0021, "Sequence Variant", true},
    {0x0018, 0x0022, "Scan Options", false},
    {0x0018, 0x0023, "MR Acquisition Type", true},
    {0x0018, 0x0024, "Sequence Name", false},
    {0x0018, 0x0025, "Angio Flag", true},
    {0x0018, 0x0030, "Radionuclide", false},
    {0x0018, 0x0050, "Slice Thickness", false},
    {0x0018, 0x0060, "KVP", false},
    {0x0018, 0x0070, "Counts Accumulated", true},
    {0x0018, 0x0071, "Acquisition Condition", true},
    {0x0018, 0x0080, "Repetition Time", false},
    {0x0018, 0x0081, "Echo Time", false},
    {0x0018, 0x0082, "Inversion Time", true},
    {0x0018, 0x0083, "Number of Averages", true},
    {0x0018, 0x0084, "Imaging Frequency", false},
    {0x0018, 0x0085, "Imaged Nucleus", true},
    {0x0018, 0x0086, "Echo Number", true},
    {0x0018, 0x0087, "Magnetic Field Strength", false},
    {0x0018, 0x0088, "Spacing Between Slices", false},
    {0x0018, 0x0089, "Number of Phase Encoding Steps", true},
    {0x0018, 0x0090, "Data collection diameter", false},
    {0x0018, 0x0091, "Echo Train Length", true},
    {0x0018, 0x0093, "Percent Sampling", false},
    {0x0018, 0x0094, "Percent Phase Field View", false},
    {0x0018, 0x0095, "Pixel Bandwidth", false},
    {0x0018, 0x1000, "Device Serial Number", true},
    {0x0018, 0x1020, "Software Version", true},
    {0x0018, 0x1030, "Protocol Name", false},
    {0x0018, 0x1040, "Contrast/Bolus Route", false},
    {0x0018, 0x1050, "Spatial Resolution", true},
    {0x0018, 0x1062, "Nominal Interval", false},
    {0x0018, 0x1063, "Frame Time", false},
    {0x0018, 0x1088, "Heart Rate", true},
    {0x0018, 0x1090, "Cardiac Number of Images", true},
    {0x0018, 0x1094, "Trigger Window", true},
    {0x0018, 0x1100, "Reconstruction Diameter", false},
    {0x0018, 0x1110, "Distance Source to Detector", false},
    {0x0018, 0x1111, "Distance Source to Patient", false},
    {0x0018, 0x1120, "Gantry/Detector Tilt", false},
    {0x0018, 0x1130, "Table Height", false},
    {0x0018, 0x1140, "Rotation Direction", false},
    {0x0018, 0x1149, "Field of View Dimension[s]", true},
    {0x0018, 0x1150, "Exposure Time", false},
    {0x0018, 0x1151, "X-ray Tube Current", false},
    {0x0018, 0x1152, "Exposure", false},
    {0x0018, 0x1160, "Filter Type", false},
    {0x0018, 0x1170, "Generator Power", false},
    {0x0018, 0x1190, "Focal Spot[s]", false},
    {0x0018, 0x1200, "Date of Last Calibration", false},
    {0x0018, 0x1201, "Time of Last Calibration", false},
    {0x0018, 0x1210, "Convolution Kernel", false},
    {0x0018, 0x1250, "Receiving Coil", true},
    {0x0018, 0x1251, "Transmitting Coil", true},
    {0x0018, 0x1260, "Plate Type", true},
    {0x0018, 0x1261, "Phosphor Type", true},
    {0x0018, 0x1310, "Acquisition Matrix", false},
    {0x0018, 0x1312, "Phase Encoding Direction", true},
    {0x0018, 0x1314, "Flip Angle", true},
    {0x0018, 0x1315, "Variable Flip Angle Flag", true},
    {0x0018, 0x1316, "SAR", true},
    {0x0018, 0x1400, "Aquisition Device Processing Description", false},
    {0x0018, 0x1401, "Aquisition Device Processing Code", true},
    {0x0018, 0x1402, "Cassette Orientation", false},
    {0x0018, 0x1403, "Cassette Size", false},
    {0x0018, 0x5020, "Processing Function", false},
    {0x0018, 0x5100, "Patient Position", true},
    {0x0018, 0x5101, "View Position", true},
    {0x0018, 0x6000, "Sensitivity", true},
    {0x0020, 0x0000, "Relationship Group Length", false},
    {0x0020, 0x000D, "Study Instance UID", false},
    {0x0020, 0x000E, "Series Instance UID", false},
    {0x0020, 0x0010, "Study ID", false},
    {0x0020, 0x0011, "Series Number", true},
    {0x0020, 0x0012, "Acquisition Number", true},
    {0x0020, 0x0013, "Image Number", true},
    {0x0020, 0x0020, "Patient Orientation", true},
    {0x0020, 0x0030, "Image Position", false},
    {0x0020, 0x0032, "Image Position Patient", false},
    {0x0020, 0x0035, "Image Orientation", false},
    {0x0020, 0x0037, "Image Orientation (Patient)", false},
    {0x0020, 0x0050, "Location", false},
    {0x0020, 0x0052, "Frame of Reference UID", false},
    {0x0020, 0x0060, "Laterality", false},
    {0x0020, 0x0070, "Image Geometry Type", false},
    {0x0020, 0x0091, "Echo Train Length", false},
    {0x0020, 0x1002, "Images in Acquisition", false},
    {0x0020, 0x1040, "Position Reference", true},
    {0x0020, 0x1041, "Slice Location", false},
    {0x0020, 0x3401, "Modifying Device ID", false},
    {0x0020, 0x3402, "Modified Image ID", false},
    {0x0020, 0x3403, "Modified Image Date", false},
    {0x0020, 0x3404, "Modifying Device Mfg.", false},
    {0x0020, 0x3405, "Modified Image Time", false},
    {0x0020, 0x3406, "Modified Image Desc.", false},
    {0x0020, 0x4000, "Image Comments", false},
    {0x0020, 0x5000, "Original Image ID", false},
    {0x0028, 0x0000, "Image Presentation Group Length", false},
    {0x0028, 0x0002, "Samples Per Pixel", false},
    {0x0028, 0x0004, "Photometric Interpretation", false},
    {0x0028, 0x0005, "Image Dimensions (ret)", false},
    {0x0028, 0x0006, "Planar Configuration", false},
    {0x0028, 0x0008, "Number of Frames", true},
    {0x0028, 0x0009, "Frame Increment Pointer", false},
    {0x0028, 0x0010, "Rows", false},
    {0x0028, 0x0011, "Columns", false},
    {0x0028, 0x0030, "Pixel Spacing", false},
    {0x0028, 0x0031, "Zoom Factor", false},
    {0x0028, 0x0032, "Zoom Center", false},
    {0x0028, 0x0034, "Pixel Aspect Ratio", true},
    {0x0028, 0x0040, "Image Format [ret]", false},
    {0x0028, 0x0050, "Manipulated Image [ret]", false},
    {0x0028, 0x0051, "Corrected Image", false},
    {0x0028, 0x0060, "Compression Code [ret]", true},
    {0x0028, 0x0100, "Bits Allocated", false},
    {0x0028, 0x0101, "Bits Stored", false},
    {0x0028, 0x0102, "High Bit", false},
    {0x0028, 0x0103, "Pixel Representation", false},
    {0x0028, 0x0104, "Smallest Valid Pixel Value", false},
    {0x0028, 0x0105, "Largest Valid Pixel Value", false},
    {0x0028, 0x0106, "Smallest Image Pixel Value", false},
    {0x0028, 0x0107, "Largest Image Pixel Value", false},
    {0x0028, 0x0120, "Pixel Padding Value", false},
    {0x0028, 0x0200, "Image Location [ret]", false},
    {0x0028, 0x1050, "Window Center", true},
    {0x0028, 0x1051, "Window Width", true},
    {0x0028, 0x1052, "Rescale Intercept", true},
    {0x0028, 0x1053, "Rescale Slope", true},
    {0x0028, 0x1100, "Gray Lookup Table [ret]", false},
    {0x0028, 0x1101, "Red Palette Descriptor", false},
    {0x0028, 0x1102, "Green Palette Descriptor", false},
    {0x0028, 0x1103, "Blue Palette Descriptor", false},
    {0x0028, 0x1200, "Gray Lookup Data [ret]", false},
    {0x0028, 0x1201, "Red Table", false},
    {0x0028, 0x1202, "Green Table", false},
    {0x0028, 0x1203, "Blue Table", false},
    {0x0054, 0x0000, "Nuclear Acquisition Group Length", false},
    {0x0054, 0x0011, "Number of Energy Windows", false},
    {0x0054, 0x0021, "Number of Detectors", false},
    {0x0054, 0x0051, "Number of Rotations", false},
    {0x0054, 0x0080, "Slice Vector", false},
    {0x0054, 0x0081, "Number of Slices", false},
    {0x0054, 0x0202, "Type of Detector Motion", false},
    {0x0054, 0x0400, "Image ID", false},
    {0x2010, 0x0000, "Film Box Group Length", false},
    {0x2010, 0x0100, "Border Density", false},
    {0x7FE0, 0x0000, "Pixel Data Group Length", false},
    {0x7FE0, 0x0010, "Pixel Data", false},
};

// Requires strictly increasing (group, element) pairs, so a duplicated tag also fails. Two rows
// with (0x0018, 0x0050) make a.element >= b.element true. The same element number in different
// groups is allowed, as with 0x0091 under both 0x0018 and 0x0020.
constexpr bool isSorted()
{
    for (std::size_t i = 1; i < std::size(kEntries); ++i) {
        const Entry &a = kEntries[i - 1];
        const Entry &b = kEntries[i];
        if (a.group > b.group || (a.group == b.group && a.element >= b.element))
            return false;
    }
    return true;
}
// Checked by the compiler, so an unsorted or duplicated entry stops the build instead of making
// lower_bound miss tags at run time.
static_assert(isSorted(), "element table must stay sorted");

// A linear scan over the whole table. It is reached only after an exact match has failed, and it
// decides between "UNKNOWN" and the fallback rules. For (0x0028, 0x0099), group 0x0028 is listed,
// so the answer is "UNKNOWN". For (0x0009, 0x0010), no row has group 0x0009, so the fallback rules
// are tried.
bool isListedGroup(quint16 group)
{
    return std::any_of(std::begin(kEntries), std::end(kEntries),
                       [group](const Entry &e) { return e.group == group; });
}

// Shared by the listed-group case and the fallback rules when none of them applies.
constexpr const char *kUnknown = "UNKNOWN";

} // namespace

// Lookups go in this order: the 0x4000 rule, an exact table match, the listed-group test, then the
// fallbacks. So (0x0020, 0x4000) gives "Image Comments" from the table, while (0x0028, 0x4000)
// gives "UNKNOWN" because its group is listed, never "Comments".
ElementName lookupElement(quint16 group, quint16 element)
{
    // Group 4000 holds free text under any element number.
    if (group == 0x4000)
        return {"Text", false};

    // The key is compared as a pair, lexicographically by group and then element. This is the same
    // order isSorted enforces, which lower_bound requires.
    const auto key = std::pair(group, element);
    // lower_bound returns the first row not less than the key, in O(log n) comparisons over the
    // sorted table.
    const auto *it = std::lower_bound(std::begin(kEntries), std::end(kEntries), key,
                                      [](const Entry &e, const std::pair<quint16, quint16> &k) {
                                          return std::pair(e.group, e.element) < k;
                                      });
    // The row found may be the next larger tag or the end of the table, so both halves are
    // compared again. For (0x0008, 0x0011) the search lands on (0x0008, 0x0012), which does not
    // match.
    if (it != std::end(kEntries) && it->group == group && it->element == element)
        return {it->description, it->text};
    // A group the table lists has no fallback: any element number missing from that group is
    // "UNKNOWN".
    if (isListedGroup(group))
        return {kUnknown, false};

    // Groups without a table of their own; the later rule wins.
    const char *description = kUnknown;
    // Covers the even groups 0x6000 through 0x601E, sixteen in all. Odd groups such as 0x6001 stay
    // "UNKNOWN" unless a later rule applies. (0x6000, 0x3000) gives "Overlay".
    if (group >= 0x6000 && group <= 0x601E && group % 2 == 0)
        description = "Overlay";
    // Overrides "Overlay": (0x6000, 0x0000) gives "Group Length", as does (0x0009, 0x0000).
    if (element == 0x0000)
        description = "Group Length";
    // Also overrides "Overlay": (0x6002, 0x4000) gives "Comments", while (0x0009, 0x1000) matches
    // no rule and stays "UNKNOWN".
    if (element == 0x4000)
        description = "Comments";
    // Fallback descriptions always carry a false text flag.
    return {description, false};
}

} // namespace vexa::dicom

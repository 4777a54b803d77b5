#include "model/KnownTracks.h"

namespace circuiteer::model {

// clang-format off
const std::array<TKnownTrack, kKnownTrackCount> KnownTracks = {{
    {0xD4A0, 0xFB84, "Interlagos", "Brazil", "Brazilian", 71, 20140, 4326, "Microprose", "1994"},
    {0x9661, 0xF0BD, "TI Circuit Aida", "Pacific", "Pacific", 83, 30746, 3724, "Microprose", "1994"},
    {0x0066, 0x875C, "Imola", "San Marino", "San Marino", 61, 23496, 5041, "Microprose", "1994"},
    {0x1329, 0x2553, "Monte-Carlo", "Monaco", "Monaco", 78, 32384, 3329, "Microprose", "1994"},
    {0x6589, 0x23C2, "Barcelona", "Spain", "Spanish", 65, 21237, 4748, "Microprose", "1994"},
    {0x9BEF, 0xD977, "Gilles Villeneuve", "Canada", "Canadian", 69, 22009, 4431, "Microprose", "1994"},
    {0x1499, 0x6CAA, "Magny Cours", "France", "French", 72, 21994, 4271, "Microprose", "1994"},
    {0xAFD9, 0x883C, "Silverstone", "Great Britain", "British", 60, 21012, 5153, "Microprose", "1994"},
    {0xB94B, 0x6DCE, "Hockenheim", "Germany", "German", 45, 15215, 6803, "Microprose", "1994"},
    {0xD299, 0xE28E, "Hungaroring", "Hungary", "Hungarian", 77, 21310, 3969, "Microprose", "1994"},
    {0xF45F, 0xBEEE, "Spa-Francorchamps", "Belgium", "Belgian", 44, 25892, 6941, "Microprose", "1994"},
    {0x95A3, 0x453E, "Monza", "Italy", "Italian", 53, 16570, 5800, "Microprose", "1994"},
    {0xE5D8, 0x1B26, "Estoril", "Portugal", "Portuguese", 71, 17000, 4350, "Microprose", "1994"},
    {0x995D, 0xBBC5, "Jerez", "Europe", "European", 69, 24952, 4427, "Microprose", "1994"},
    {0x8229, 0x42CB, "Suzuka", "Japan", "Japanese", 53, 23703, 5859, "Microprose", "1994"},
    {0x4008, 0x9F1F, "Adelaide", "Australia", "Australian", 81, 20054, 3781, "Microprose", "1994"},
    {0x13D6, 0xA2E1, "Brands Hatch", "Ireland", "Irish", 73, 25000, 4213, "Instant Access", "1994"},
    {0xF264, 0xCECC, "Buenos Aires", "Buenos Aires", "Argentine ", 72, 30746, 4281, "Instant Access", "1994"},
    {0xD079, 0xD98E, "Imola", "San Marino", "San Marino", 63, 23496, 5149, "Instant Access", "1994"},
    {0x19CD, 0x38DF, "Monza", "Italy", "Italian", 99, 25000, 5798, "John Doe", "1968"},
    {0xECCC, 0x7CAA, "Barcelona", "Spain", "Spanish", 65, 21237, 4700, "Instant Access", "1994"},
    {0x0000, 0x0000, "", "", "", 0, 0, 0, "", ""},
    {0x5A74, 0x1370, "Paul Ricard", "France", "French", 80, 22000, 3798, "Instant Access", "1994"},
    {0x2317, 0x294F, "Silverstone", "Great Britain", "British", 60, 22000, 5237, "Instant Access", "1994"},
    {0x0000, 0x0000, "", "", "", 0, 0, 0, "", ""},
    {0x1B09, 0xDC26, "A1 Ring", "Austria", "Austrian", 72, 22000, 4266, "Instant Access", "1994"},
    {0x0000, 0x0000, "", "", "", 0, 0, 0, "", ""},
    {0x9403, 0x47B1, "Zandvoort", "Netherlands", "Dutch", 99, 16570, 2487, "Instant Access", "1994"},
    {0x8AF4, 0xC433, "Nurburgring", "Luxemburg", "Luxemburg", 67, 25000, 4554, "Instant Access", "1994"},
    {0x0930, 0x0D44, "Donington Park", "Europe", "European", 76, 24952, 4022, "Instant Access", "1994"},
    {0x0000, 0x0000, "", "", "", 0, 0, 0, "", ""},
    {0xCB9C, 0x9D67, "Melbourne", "Australia", "Australian", 58, 22000, 5217, "Instant Access", "1994"},
}};
// clang-format on

} // namespace circuiteer::model

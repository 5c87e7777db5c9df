// SPDX-License-Identifier: MIT
#include "ply.h"

#include "console_text.h"
#include "printed.h"

// Builds the whole cloud in memory as one string, header first, and takes the coordinates as bits,
// so the binary form never passes through a float. Bytes are shifted out lowest first, independent
// of the host's order.
std::string render_ply(const ModelPoints& m, bool binary)
{
    std::string out = printed(preview_text::ply_header, binary ? preview_text::ply_binary : preview_text::ply_ascii,
                              static_cast<int>(m.pointcount));
    for (int p = 0; p < m.pointcount; ++p)
        for (int a = 0; a < 3; ++a) {
            std::uint32_t bits = m.coordinate(p, a);
            if (binary) {
                for (int k = 0; k < 4; ++k)
                    out += static_cast<char>(bits >> (8 * k) & 0xffu);
            } else {
                out += coordinate_text(bits);
                out += a < 2 ? ' ' : '\n';
            }
        }
    return out;
}

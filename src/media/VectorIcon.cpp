/*
 * Builds the program's icon set as constant VectorIcon values that point into geometry tables kept
 * in an unnamed namespace. Every coordinate is a fraction of the drawing box, with y growing
 * downward. Line icons go through lines, which pairs a table with its element count and an
 * optional triangle. Triangle and box icons use aggregate initialisation, which leaves the members
 * they skip null or zero. The icons keep only pointers, so the tables need static storage, which
 * all of them have.
 */
#include "media/VectorIcon.h"

namespace Media::Icons {

namespace {

using Line = VectorIcon::Line;
using Triangle = VectorIcon::Triangle;
using Box = VectorIcon::Box;

// Takes the array by reference, so N is its element count. The braces follow the member order
// triangle, rectangle, lines, lineCount, so icons built here never carry a rectangle.
template <size_t N> constexpr VectorIcon lines(const Line (&list)[N], const Triangle* triangle = nullptr)
{
    return {triangle, nullptr, list, N};
}

constexpr Line doubleLeftLines[] = {{0.5f, 0.25f, 0.25f, 0.5f, 0.1f},
                                    {0.25f, 0.5f, 0.5f, 0.75f, 0.1f},
                                    {0.75f, 0.25f, 0.5f, 0.5f, 0.1f},
                                    {0.5f, 0.5f, 0.75f, 0.75f, 0.1f}};
constexpr Line doubleRightLines[] = {{0.25f, 0.25f, 0.5f, 0.5f, 0.1f},
                                     {0.5f, 0.5f, 0.25f, 0.75f, 0.1f},
                                     {0.5f, 0.25f, 0.75f, 0.5f, 0.1f},
                                     {0.75f, 0.5f, 0.5f, 0.75f, 0.1f}};
constexpr Triangle barLeftTriangle{0.25f, 0.5f, 0.55f, 0.2f, 0.55f, 0.8f};
constexpr Line barLeftLines[] = {{0.5f, 0.5f, 0.82f, 0.5f, 0.1f}, {0.22f, 0.22f, 0.22f, 0.78f, 0.1f}};
constexpr Triangle rightTriangleBar{0.75f, 0.5f, 0.45f, 0.2f, 0.45f, 0.8f};
constexpr Line rightTriangleLines[] = {{0.18f, 0.5f, 0.5f, 0.5f, 0.1f}, {0.78f, 0.22f, 0.78f, 0.78f, 0.1f}};
constexpr Line pauseLines[] = {{0.35f, 0.28f, 0.35f, 0.72f, 0.1f}, {0.65f, 0.28f, 0.65f, 0.72f, 0.1f}};
constexpr Line plusLines[] = {{0.5f, 0.28f, 0.5f, 0.72f, 0.1f}, {0.28f, 0.5f, 0.72f, 0.5f, 0.1f}};
constexpr Line leftArrowLines[] = {
    {0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.25f, 0.5f, 0.45f, 0.3f, 0.1f}, {0.25f, 0.5f, 0.45f, 0.7f, 0.1f}};
constexpr Line rightArrowLines[] = {
    {0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.75f, 0.5f, 0.55f, 0.3f, 0.1f}, {0.75f, 0.5f, 0.55f, 0.7f, 0.1f}};
constexpr Line upArrowLines[] = {
    {0.5f, 0.25f, 0.5f, 0.75f, 0.1f}, {0.5f, 0.25f, 0.3f, 0.45f, 0.1f}, {0.5f, 0.25f, 0.7f, 0.45f, 0.1f}};
constexpr Line folderLines[] = {{0.18f, 0.28f, 0.4f, 0.28f, 0.1f},  {0.4f, 0.28f, 0.5f, 0.38f, 0.1f},
                                {0.5f, 0.38f, 0.82f, 0.38f, 0.1f},  {0.82f, 0.38f, 0.82f, 0.72f, 0.1f},
                                {0.18f, 0.72f, 0.82f, 0.72f, 0.1f}, {0.18f, 0.28f, 0.18f, 0.72f, 0.1f}};
// A sheet with its top right corner folded.
constexpr Line fileLines[] = {{0.28f, 0.2f, 0.58f, 0.2f, 0.08f},  {0.58f, 0.2f, 0.72f, 0.34f, 0.08f},
                              {0.72f, 0.34f, 0.72f, 0.8f, 0.08f}, {0.28f, 0.8f, 0.72f, 0.8f, 0.08f},
                              {0.28f, 0.2f, 0.28f, 0.8f, 0.08f},  {0.58f, 0.2f, 0.58f, 0.34f, 0.08f},
                              {0.58f, 0.34f, 0.72f, 0.34f, 0.08f}};
// The last three entries start and end at the same point, so with round caps each draws as a dot
// 0.175 of the box height across, one beside each row line.
constexpr Line listLines[] = {{0.4f, 0.2f, 0.8f, 0.2f, 0.1f},   {0.4f, 0.5f, 0.8f, 0.5f, 0.1f},
                              {0.4f, 0.8f, 0.8f, 0.8f, 0.1f},   {0.2f, 0.2f, 0.2f, 0.2f, 0.175f},
                              {0.2f, 0.5f, 0.2f, 0.5f, 0.175f}, {0.2f, 0.8f, 0.2f, 0.8f, 0.175f}};
constexpr Line sliderPlusLines[] = {{0.6f, 0.32f, 0.6f, 0.68f, 0.15f}, {0.28f, 0.5f, 0.92f, 0.5f, 0.15f}};
constexpr Line sliderMinusLines[] = {{0.15f, 0.5f, 0.7f, 0.5f, 0.15f}};
constexpr Line crossLines[] = {{0.3f, 0.3f, 0.7f, 0.7f, 0.15f}, {0.3f, 0.7f, 0.7f, 0.3f, 0.15f}};
// With y downward, down has its base at y 0.3 and its tip lower, at y 0.75; up mirrors it.
constexpr Triangle down{0.2f, 0.3f, 0.8f, 0.3f, 0.5f, 0.75f};
constexpr Triangle up{0.2f, 0.7f, 0.8f, 0.7f, 0.5f, 0.25f};
constexpr Triangle left{0.7f, 0.2f, 0.7f, 0.8f, 0.25f, 0.5f};
constexpr Triangle right{0.3f, 0.2f, 0.3f, 0.8f, 0.75f, 0.5f};
constexpr Box stopBox{0.25f, 0.25f, 0.75f, 0.75f};
// The triangle points right from x 0.4 to 0.8, and the box beside it spans x 0.2 to 0.3.
constexpr Triangle barRight{0.4f, 0.2f, 0.4f, 0.8f, 0.8f, 0.5f};
constexpr Box barRightBox{0.2f, 0.2f, 0.3f, 0.8f};
constexpr Triangle leftBar{0.6f, 0.2f, 0.6f, 0.8f, 0.2f, 0.5f};
constexpr Box leftBarBox{0.7f, 0.2f, 0.8f, 0.8f};

} // namespace

// lines is constexpr and every argument has static storage, so these initialisers are constant
// expressions and the icons are filled in before any dynamic initialisation elsewhere. The
// header's extern declarations give these const objects external linkage.
const VectorIcon doubleLeftChevron = lines(doubleLeftLines);
const VectorIcon doubleRightChevron = lines(doubleRightLines);
const VectorIcon barLeftTriangleLine = lines(barLeftLines, &barLeftTriangle);
const VectorIcon lineRightTriangleBar = lines(rightTriangleLines, &rightTriangleBar);
const VectorIcon pause = lines(pauseLines);
const VectorIcon plus = lines(plusLines);
const VectorIcon leftArrow = lines(leftArrowLines);
const VectorIcon rightArrow = lines(rightArrowLines);
const VectorIcon upArrow = lines(upArrowLines);
const VectorIcon folder = lines(folderLines);
const VectorIcon file = lines(fileLines);
const VectorIcon list = lines(listLines);
const VectorIcon sliderPlus = lines(sliderPlusLines);
const VectorIcon sliderMinus = lines(sliderMinusLines);
const VectorIcon cross = lines(crossLines);
const VectorIcon triangleDown{&down};
const VectorIcon triangleUp{&up};
const VectorIcon triangleLeft{&left};
const VectorIcon play{&right};
const VectorIcon stop{nullptr, &stopBox};
const VectorIcon barRightTriangle{&barRight, &barRightBox};
const VectorIcon leftTriangleBar{&leftBar, &leftBarBox};

} // namespace Media::Icons

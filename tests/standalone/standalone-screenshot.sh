#!/usr/bin/env bash
# Starts the standalone program on the current X display, takes a picture of its window and
# checks that the editor opened at its initial size with its background drawn. The picture is
# kept as a build artefact (second argument).
set -euo pipefail

program=$1
picture=$2
initialWidth=1080
initialHeight=654

mkdir -p "$(dirname "$picture")"
source "$(dirname "$0")/start-standalone.sh" "$program"

spreadOf() {
    convert "$1" ${2:+-crop "$2" +repage} -format '%[fx:int(1000*standard_deviation)]' info:
}

# The first paint reaches the screen some time after the window appears (later still in a
# sanitized build on a busy machine): take pictures until the window is no longer plain.
# The wrapper adds its frame, title bar and possibly a notice bar around the editor; the editor
# itself is 1080 x 654 and sits at the bottom of the window inside the frame.
for _ in $(seq 1 50); do
    sleep 0.3
    import -window "$window" "$picture"
    read -r width height < <(identify -format '%w %h\n' "$picture")
    frameX=$(( width - initialWidth ))
    frameY=$(( height - initialHeight ))
    left=$(( frameX / 2 ))
    top=$(( height - frameX / 2 - initialHeight ))
    (( frameX >= 0 && frameY >= 0 )) && (( $(spreadOf "$picture" "${initialWidth}x${initialHeight}+${left}+${top}") >= 16 )) && break
done
echo "picture of window $window kept at $picture"
echo "window ${width} x ${height}"

if (( frameX < 0 || frameX > 16 || frameY < 0 || frameY > 120 )); then
    echo "the window does not hold a ${initialWidth} x ${initialHeight} editor"
    exit 1
fi

# Mean and spread of the three channels of one region of the editor, in 0..255.
measure() {
    convert "$picture" -crop "$1" +repage -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)] %[fx:int(255*standard_deviation)]\n' info:
}

# Regions below the header and away from the children: the left edge carries the cyan glow,
# the right edge the violet one, the middle the dark brushed metal.
read -r lr lg lb _ < <(measure "40x200+$(( left + 2 ))+$(( top + 200 ))")
read -r rr rg rb _ < <(measure "40x200+$(( left + initialWidth - 42 ))+$(( top + 200 ))")
read -r mr mg mb spread < <(measure "600x400+$(( left + 240 ))+$(( top + 120 ))")
echo "left ${lr} ${lg} ${lb}, right ${rr} ${rg} ${rb}, middle ${mr} ${mg} ${mb} (spread ${spread})"

# A user adds a band: the band editor's "Add band" button sits in the middle of its panel.
bandPicture="${picture%.png}-band.png"
bandEditorRegion="1000x170+$(( left + 40 ))+$(( top + 432 ))"
before=$(spreadOf "$picture" "$bandEditorRegion")
xdotool mousemove --window "$window" $(( left + initialWidth / 2 )) $(( top + 516 )) click 1

# The band editor follows the selection on its next timer tick.
for _ in $(seq 1 50); do
    sleep 0.2
    import -window "$window" "$bandPicture"
    after=$(spreadOf "$bandPicture" "$bandEditorRegion")
    (( after > before + 5 )) && break
done
echo "picture with a band kept at $bandPicture"
echo "band editor spread ${before} without a band, ${after} with one"

whole_spread=$(convert "$picture" -crop "${initialWidth}x${initialHeight}+${left}+${top}" +repage -format '%[fx:int(255*standard_deviation)]' info:)

failed=0
(( whole_spread >= 4 )) || { echo "the editor is blank (spread ${whole_spread})"; failed=1; }
(( mr < 80 && mg < 80 && mb < 80 )) || { echo "the backdrop is not dark"; failed=1; }
(( lb > lr + 4 && lg > lr + 4 )) || { echo "no cyan glow on the left"; failed=1; }
(( rb > rg + 4 && rr > rg )) || { echo "no violet glow on the right"; failed=1; }
(( after > before + 5 )) || { echo "the band editor did not show the added band"; failed=1; }
exit "$failed"

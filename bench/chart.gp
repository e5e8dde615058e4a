# The chart of docs/benchmarks.md: each contender's time to open, read and close each embedded
# file, relative to the floor (libdeflate on a zlib level-9 stream, = 1).
#   gnuplot -e "data='chart.dat'; out='benchmarks.png'" bench/chart.gp
set terminal pngcairo noenhanced size 1800,720 font "DejaVu Sans,11"
set output out
set title "Open + read all + close of each embedded file, time relative to the floor (libdeflate on a zlib level-9 stream = 1; lower is faster)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set boxwidth 0.9
set logscale y
set yrange [0.004:8]
set ytics ("0.01" 0.01, "0.03" 0.03, "0.1" 0.1, "0.3" 0.3, "0.8" 0.8, "1" 1, "2" 2, "3" 3, "5" 5)
set grid ytics
set xtics rotate by -40 scale 0 font ",10"
set key top left horizontal font ",10"
set lmargin 8
set bmargin 7
set arrow from graph 0, first 1 to graph 1, first 1 nohead lw 2 lc rgb "black" dt 2
plot data using 2:xtic(1) title "kavo" lc rgb "#1f77b4", \
     '' using 3 title "zlib uncompress" lc rgb "#aec7e8", \
     '' using 4 title "GResource, all compressed" lc rgb "#d62728", \
     '' using 5 title "GResource, where it pays" lc rgb "#ff9896", \
     '' using 6 title "PhysicsFS, level-9 zip" lc rgb "#9467bd", \
     '' using 7 title "stdio from the page cache" lc rgb "#2ca02c", \
     '' using 8 title "memcpy" lc rgb "#7f7f7f"

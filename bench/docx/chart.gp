# The chart of docs/docx2html-benchmarks.md: time per page by document size for each converter,
# and the folder mode's rate by the number of workers beside xargs -P and the target.
#   gnuplot -e "sizes='chart-sizes.dat'; batch='chart-batch.dat'; out='x.png'" bench/docx/chart.gp
set terminal pngcairo noenhanced size 1600,640 font "DejaVu Sans,11"
set output out
set datafile missing "NaN"
set multiplot layout 1,2
set title "Time per page by document size (log-log; lower is faster; flat is linear)"
set logscale xy
set xlabel "pages"
set ylabel "ms per page"
set grid
set key top right
plot sizes using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "kavo docx2html", \
     '' using 1:3 with linespoints lw 2 pt 5 lc rgb "#d62728" title "pandoc", \
     '' using 1:4 with linespoints lw 2 pt 9 lc rgb "#2ca02c" title "mammoth"
unset logscale
set title "Folder mode: documents per second by N (higher is faster)"
set xlabel "N (workers, or xargs -P)"
set ylabel "documents/s"
set key top left
set xrange [0:*]
set yrange [0:*]
plot batch using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "kavo docx2html -j N", \
     '' using 1:3 with linespoints lw 2 pt 5 lc rgb "#ff7f0e" title "xargs -P N, one kavo per document", \
     '' using 1:4 with lines lw 2 dt 2 lc rgb "black" title "target: 0.9 x N x the rate at N = 1"
unset multiplot

# The throughput plot of docs/benchmarks.md, which bench/report.py draws with
#   gnuplot -e "points='POINTS'; output='PNG'; release='Qt X'" bench/throughput.gp
# POINTS holds a line per size: bytes, then MiB/s of parse by Tolvane and by
# Qt, and of serialize by Tolvane and by Qt.
set terminal pngcairo size 960,560 font "DejaVu Sans,10"
set output output
set title "Throughput against document size (synthetic documents, ".release.")"
set xlabel "document size"
set ylabel "MiB of JSON text per second (CPU time)"
set logscale x 2
set xtics ("1K" 1024, "4K" 4096, "16K" 16384, "64K" 65536, "256K" 262144, "1M" 1048576, \
           "4M" 4194304, "16M" 16777216, "64M" 67108864, "128M" 134217728)
set yrange [0:*]
set grid
set key bottom left box opaque
plot points using 1:2 with linespoints lw 2 pt 7 title "parse, Tolvane", \
     points using 1:3 with linespoints lw 2 pt 6 dt 2 title "parse, Qt", \
     points using 1:4 with linespoints lw 2 pt 5 title "serialize, Tolvane", \
     points using 1:5 with linespoints lw 2 pt 4 dt 2 title "serialize, Qt"

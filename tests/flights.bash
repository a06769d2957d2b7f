# Sourced by the tests that fly the same flights two ways and compare: key
# scripts with turns, climbs, the chase view, a crash and its restart, the
# observer walking, a joystick and the simulated transmitter, each ending at
# a different moment (so the screenshots show different frames), and the
# host options each needs. For tests/baseline/data.
flight_scripts=(
    "1 9 +220 Down*3 +60 Right*4 +90 c +120 Left*6 +100 c Down*2 +80"
    "1 9 +200 Down*6 +40 Up*9 +400 End*3 PgDn*2 +60"
    "1 joy:ax=0 +30 t joy:by=1 +120 joy:ay=0.2 +40 joy:ay=0 joy:ax=0.3 +60 c +90"
    "1 +200 tx:3=0.7 +120 tx:2=-0.3 +50 tx:2=0 tx:1=0.4 +100 c +60 q +300 1 +150"
)
flight_options=("" "" "" "--radio sim --radio-glitch 40")

# Joins the specification fragments into one file, in the order given.
set(text "")
foreach(f ${FRAGMENTS})
    file(READ ${f} part)
    string(APPEND text "${part}")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})

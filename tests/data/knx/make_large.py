#!/usr/bin/env python3
"""Writes large_1024.xml: 1024 enabled KNX objects that pass the window's check, in the layout
the configurator writes. Run from this folder: python3 make_large.py"""

rows = []
for i in range(1024):
    bit = i % 3 == 0
    rows.append(
        '    <row Enable="Y" Source_Address="1.1.%d" Destination_Address="%d/%d/%d" '
        'APCI="%s" Priority="%s" Format="%s" MultiplicationFactor="%s" Extended="N" '
        'ReTest="N" On_Command="N" On_Change="%s" On_Timer="%s" Poll_Time="%s" '
        'Position="%d" Bit_Mode="%s" Length="%d" TimeOut="0" Mnemonic="o%d" />'
        % (
            i % 256 + 1 if i % 256 < 255 else 255,
            1 + i // 2048,
            (i // 256) % 8,
            i % 256,
            "Write" if i % 2 else "Read",
            ("System", "Urgent", "Normal", "Low")[i % 4],
            ("None", "Swap16", "Swap32", "Swap All")[i % 4],
            "0.5" if i % 5 == 0 else "",
            "Y" if i % 7 == 0 else "N",
            "Y" if i % 11 == 0 else "N",
            "1000" if i % 11 == 0 else "",
            i % 1400,
            str(i % 8) if bit else "No",
            1 if bit else 2,
            i + 1,
        )
    )

with open("large_1024.xml", "w", newline="\n") as f:
    f.write("<BACnet_to_KNX>\n  <KNX_in_Read />\n  <KNX_in_Write>\n")
    f.write("\n".join(rows))
    f.write("\n  </KNX_in_Write>\n</BACnet_to_KNX>\n<!--SW_VERSION = 1.204-->\n")

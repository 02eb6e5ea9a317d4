#!/usr/bin/env python3
"""Writes full request documents (512 read and 512 write requests, all enabled and valid) for
the Modbus RTU master (rtu_full.xml, product types 1/1001) and the Modbus TCP master (tcp_full.xml,
types 3/1003), laid out exactly as orvendal writes them. Run from any folder:
    python3 tests/data/modbus/generate_full_documents.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
READ_TYPES = ["Coil Status", "Input Status", "Holding Register", "Input Register"]
WRITE_TYPES = ["Coil Status", "Holding Register"]


def row(attrs):
    return "    <row " + " ".join('%s="%s"' % (k, v) for k, v in attrs) + " />\n"


def read_request(i, tcp):
    kind = READ_TYPES[i % 4]
    bits = kind in ("Coil Status", "Input Status")
    attrs = [("Enable", "Y")]
    if tcp:
        attrs += [("IP_Address", "192.168.%d.%d" % (i // 250, 1 + i % 250)),
                  ("Port", str(502 + i % 3))]
    attrs += [("Slave_ID", str(1 + i % 247)), ("Type", kind), ("Address", str(i * 10)),
              ("NPoint", "8" if bits else "1"), ("PollTime", str(100 + i)),
              ("MaxError", str(i % 10)), ("Position", str((i * 2) % 1437)),
              ("Bit", str(i % 8) if bits else ""), ("Swap", "Y" if i % 5 == 0 else "N")]
    if not tcp:
        attrs.append(("Swap_Word", "Y" if i % 7 == 0 else "N"))
    attrs.append(("Mnemonic", "Read request %d" % (i + 1)))
    return attrs


def write_request(i, tcp):
    kind = WRITE_TYPES[i % 2]
    bits = kind == "Coil Status"
    attrs = [("Enable", "Y")]
    if tcp:
        attrs += [("IP_Address", "10.0.%d.%d" % (i // 250, 1 + i % 250)), ("Port", "502")]
    attrs += [("Slave_ID", str(1 + i % 247)), ("Type", kind), ("Address", str(i)),
              ("NPoint", str(1 + i % 3)), ("UseFC1516", "Y" if i % 4 == 1 else "N"),
              ("PollTime", str(i % 50)), ("OnChange", "Y" if i % 2 else "N"),
              ("OnCMD", "Y" if i % 3 == 0 else "N"), ("MaxError", str(i % 4)),
              ("Position", str((i * 2) % 1433)), ("Bit", str(i % 8) if bits else ""),
              ("Swap", "N")]
    if not tcp:
        attrs.append(("Swap_Word", "N"))
    attrs.append(("Mnemonic", "Write request %d" % (i + 1)))
    return attrs


def document(root, version, tcp):
    out = "<%s>\n  <Modbus_Read>\n" % root
    out += "".join(row(read_request(i, tcp)) for i in range(512))
    out += "  </Modbus_Read>\n  <Modbus_Write>\n"
    out += "".join(row(write_request(i, tcp)) for i in range(512))
    out += "  </Modbus_Write>\n</%s>\n<!--SW_VERSION = %s-->\n" % (root, version)
    return out


def main():
    for name, root, version, tcp in (
            ("rtu_full.xml", "EtherNetIP_to_Modbus", "1.306", False),
            ("tcp_full.xml", "PROFINET_Master_to_Modbus_TCP_Master", "1.104", True)):
        with open(os.path.join(HERE, name), "w", newline="\n") as f:
            f.write(document(root, version, tcp))


if __name__ == "__main__":
    main()

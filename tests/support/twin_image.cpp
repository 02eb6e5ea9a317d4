/*
 * Builds type 4 device images for the twin tests. The group object records come first, in table
 * slots, followed by a parameter block computed from the defaults with its checksum appended.
 */
#include "support/twin_image.h"

#include <span>

#include "core/image/par_gen_block.h"
#include "core/util/byte_order.h"

namespace orv::test {

KnxObjectRecord twin_record(uint16_t destination, uint16_t position, uint8_t length, uint16_t flags,
                            uint16_t apci, float factor) {
  KnxObjectRecord r;
  r.Priority = 1;
  r.Length = length;
  // Every record is marked as having a group destination, whatever `flags` holds.
  r.Flags = static_cast<uint16_t>(flags | kKnxFlagGroupDestination);
  r.APCI = apci;
  r.Source_Address = 0x1101;
  r.Destination_Address = destination;
  r.Position = position;
  r.MultiplicationFactor = factor;
  return r;
}

std::vector<uint8_t> twin_image(const std::vector<KnxObjectRecord>& records, uint16_t slave_port,
                                std::optional<uint16_t> diagnostic) {
  std::vector<uint8_t> image(kKnxTableSize + Par_Gen_Block_Size, 0);
  init_knx_table(image);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Record i goes into slot i. All records must fit in the table, since subspan does not check
    // bounds.
    encode_knx_record(records[i],
                      std::span(image).subspan(i * kKnxRecordSize).first<kKnxRecordSize>());
  }
  ParGenRecord p;
  Read_Par_Gen(p, ParGenDocument{}, 4);
  p.set_u16(par_gen_field::Slave_Port, slave_port);
  p.set_u16(par_gen_field::Slave_Port_Copy, slave_port);
  // Example: register 100 is stored as 101, and 0 means no diagnostic register.
  p.set_u32(par_gen_field::Diagnostic_Register, diagnostic ? *diagnostic + 1u : 0u);
  p.set_knx_object_counts(0, static_cast<uint32_t>(records.size()));
  std::copy(p.bytes().begin(), p.bytes().end(), image.begin() + kKnxTableSize);
  // The sum is computed after every field has been set and is stored little-endian just after the
  // record. Changing a field afterwards would need a new sum.
  store_le32(image.data() + kKnxTableSize + Par_Gen_Record_Size, p.sum());
  return image;
}

}  // namespace orv::test

/*
 * Gives the integrated GPU's power from one channel of an energy meter. The first read searches
 * the meters and keeps the one with the channel; each later read fetches a measurement, picks out
 * that channel's sample and hands its energy and time to the CounterRate. The device, the
 * channel's index and the channel count are set together by the search and stay fixed afterwards.
 */
#include "app/power/emi_source.hpp"

#include "app/power/counter_rate.hpp"
#include "app/power/emi_metadata.hpp"

namespace {

// A watt-hour is 3600 J and pico is 1e-12: a rise of 1e9 picowatt-hours is 3.6 J, or 3.6 W when it
// took one second.
constexpr double kJoulesPerPicowattHour = 3600e-12;
constexpr double kSecondsPer100ns = 1e-7;

class EmiSource : public PowerSource {
public:
    explicit EmiSource(EnergyMeters meters) : meters_(std::move(meters)) {}

    std::string kind() const override { return "emi"; }
    std::string name() const override { return std::string("EMI (") + kEmiGpuChannel + ")"; }
    std::string legend() const override { return "EMI iGPU"; }
    std::string vendor() const override { return "0x8086"; }
    // The same key the IGCL source gives for an integrated GPU, so the two can be matched as one
    // device.
    std::string device_key() const override { return "integrated-gpu-0x8086"; }
    bool asleep() const override { return false; }  // Windows has no runtime power state to look at

    Reading read() override {
        // While no channel is found, every read searches again. Once one is, a failed measurement
        // gives an empty Reading and keeps the device.
        if (!device_ && !find_channel()) return Reading{Outcome::gone};
        std::vector<unsigned char> bytes(channels_ * kEmiChannelMeasurementBytes);
        EmiSample sample;
        if (!device_->measurement(bytes) || !emi_channel_sample(bytes.data(), bytes.size(), channel_, sample))
            return Reading{};
        return rate_.take(sample.picowatt_hours, static_cast<double>(sample.time_100ns) * kSecondsPer100ns);
    }

    bool energy_joules(double& joules) const override { return rate_.joules(joules); }

private:
    bool find_channel() {
        if (!meters_) return false;
        // The opened meters live until the search ends; those not moved into device_ are then
        // destroyed, which closes them.
        for (std::unique_ptr<EmiDevice>& meter : meters_()) {
            std::uint16_t version = 0;
            std::vector<unsigned char> bytes;
            EmiMetadata metadata;
            std::string error;
            if (!meter->version(version) || version != kEmiVersion2 || !meter->metadata(bytes) ||
                !parse_emi_metadata(bytes.data(), bytes.size(), metadata, error))
                continue;
            for (std::size_t i = 0; i < metadata.channels.size(); ++i) {
                const EmiChannel& c = metadata.channels[i];
                // The unit must match too, because rate_ is built with the factor for
                // picowatt-hours.
                if (c.name != kEmiGpuChannel || c.unit != kEmiUnitPicowattHours) continue;
                device_ = std::move(meter);
                channel_ = i;
                // The count of all channels, not just this one: a measurement carries a record for
                // each, and the buffer must fit them exactly.
                channels_ = metadata.channels.size();
                return true;
            }
        }
        return false;
    }

    EnergyMeters meters_;
    std::unique_ptr<EmiDevice> device_;  // the meter with the channel, once found
    std::size_t channel_ = 0;
    std::size_t channels_ = 0;
    CounterRate rate_{kJoulesPerPicowattHour};
};

}  // namespace

std::unique_ptr<PowerSource> emi_source(EnergyMeters meters) { return std::make_unique<EmiSource>(std::move(meters)); }

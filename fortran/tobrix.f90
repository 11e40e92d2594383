! Interfaces of the tobrix routines for a Fortran host. Every argument is an 8-byte integer passed
! by reference; s is the number of data sets, read and never written.
module tobrix
  use, intrinsic :: iso_c_binding, only: c_int64_t
  implicit none
  private
  public :: tobrix_gm081, tobrix_gm081e, tobrix_gm051e, tobrix_gm05rk, tobrix_gm05sr, &
            tobrix_gm18, tobrix_gm18a, tobrix_gmsa81, tobrix_vaq003, tobrix_store2

  interface
    subroutine tobrix_gm081(s) bind(c, name="TOBRIX_GM081")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_gm081e(s) bind(c, name="TOBRIX_GM081E")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_gm051e(s) bind(c, name="TOBRIX_GM051E")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_gm05rk(s) bind(c, name="TOBRIX_GM05RK")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_gm05sr(s) bind(c, name="TOBRIX_GM05SR")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_gm18(s) bind(c, name="TOBRIX_GM18")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_gm18a(s) bind(c, name="TOBRIX_GM18A")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_gmsa81(s) bind(c, name="TOBRIX_GMSA81")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    subroutine tobrix_vaq003(s) bind(c, name="TOBRIX_VAQ003")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: s
    end subroutine
    ! Position of a pair in the packed electrolyte pair block, counted from 0 within a data set.
    subroutine tobrix_store2(mode, i, j, k, result, nm, nc, na, r1, r2, r3) &
        bind(c, name="TOBRIX_STORE2")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: mode, i, j, k, nm, nc, na, r1, r2, r3
      integer(c_int64_t), intent(out) :: result
    end subroutine
  end interface
end module tobrix
